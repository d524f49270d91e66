// PNG through libpng's simplified reader, which takes every PNG kind to 8-bit RGB and
// composites transparency onto the background given; the embedded profile (iCCP) is read from
// the chunks directly, as that reader does not give it.

#include <png.h>
#include <zlib.h>

#include <memory>

#include "photo/decoders.h"

namespace xmas {

namespace {

// Profiles are a few kilobytes; a display profile with tables a few hundred.
constexpr uLong MOST_PROFILE_BYTES = 4 * 1024 * 1024;

uint32_t bigEndian32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The iCCP chunk's profile, inflated; empty when there is none or it does not inflate.
std::string embeddedProfile(std::string_view bytes) {
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = bigEndian32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12) return {};
    if (type == "IDAT" || type == "IEND") return {};
    if (type == "iCCP") {
      const std::string_view data = bytes.substr(at + 8, length);
      const size_t nul = data.find('\0');
      if (nul == std::string_view::npos || nul + 2 > data.size()) return {};
      const std::string_view packed = data.substr(nul + 2);
      z_stream z{};
      if (inflateInit(&z) != Z_OK) return {};
      std::string out(MOST_PROFILE_BYTES, '\0');
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
      z.avail_in = static_cast<uInt>(packed.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&z, Z_FINISH);
      const uLong made = z.total_out;
      inflateEnd(&z);
      if (result != Z_STREAM_END) return {};
      out.resize(made);
      return out;
    }
    at += 12 + length;
  }
  return {};
}

struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

DecodedPhoto decodePng(std::string_view bytes) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
    throw PhotoError(std::string("damaged PNG (") + png.image.message + ")");
  const int64_t width = png.image.width;
  const int64_t height = png.image.height;
  if (width * height > MOST_PHOTO_PIXELS) refuseSize(width, height, MOST_PHOTO_PIXELS);
  png.image.format = PNG_FORMAT_RGB;
  DecodedPhoto out;
  out.storedWidth = static_cast<int>(width);
  out.storedHeight = static_cast<int>(height);
  out.image.width = out.storedWidth;
  out.image.height = out.storedHeight;
  out.image.rgb.assign(PNG_IMAGE_SIZE(png.image), 0);
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&png.image, &black, out.image.rgb.data(), 0, nullptr))
    throw PhotoError(std::string("damaged PNG (") + png.image.message + ")");
  out.iccProfile = embeddedProfile(bytes);
  return out;
}

}  // namespace xmas
