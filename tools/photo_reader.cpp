/*
 * Reads a whole file into memory, chooses a decoder by its leading bytes and returns 8-bit RGB
 * pixels. The stb_image and WebP paths first read the dimensions from the header, so an oversized
 * image is refused before its pixels are decoded. Only a JPEG goes on through the EXIF search and
 * the turning step, so its stored size can have the sides the other way round from the image
 * returned. Failures leave as exceptions that name the path, while unusable EXIF data just means
 * orientation 1.
 */
#include "photo_reader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

// stb_image compiled into the tool for the formats it reads here; PNG stays with libpng.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// This bounds one side, MOST_PIXELS the area: 20000 x 20000 passes here but, at 400 million
// pixels, is refused in fromStb.
#define STBI_MAX_DIMENSIONS 20000
#include <stb_image.h>
#include <webp/decode.h>

namespace xmas {

namespace {

// A photograph larger than this many pixels is refused before it is decoded.
constexpr int64_t MOST_PIXELS = 200'000'000;

// Binary mode keeps line-end translation away from the image data. An empty file gives an empty
// string, which matches no signature in readPhoto.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

// The size test comes first because compare() throws when the offset lies past the end of a short
// file.
bool startsWith(const std::string& bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.compare(at, magic.size(), magic) == 0;
}

// EXIF data may be in either byte order, so callers pass the one its header declares; JPEG segment
// lengths are big-endian.
unsigned read16(const unsigned char* p, bool big) {
  return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}
// The top byte is widened before its shift: as an int, a value of 128 or more shifted by 24 would
// run into the sign bit.
uint32_t read32(const unsigned char* p, bool big) {
  return big ? (uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
             : (uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
}

// The orientation tag (0x0112) of the first image directory of an EXIF block's TIFF data.
int tiffOrientation(const unsigned char* tiff, size_t size) {
  // Every failed test in this function answers 1, which orientImage treats as nothing to turn.
  if (size < 8) return 1;
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
  if (read16(tiff + 2, big) != 42) return 1;
  const uint32_t directory = read32(tiff + 4, big);
  // The size is at least 8 here, so the subtraction cannot wrap, and the two bytes of the entry
  // count are sure to be inside the block.
  if (directory > size - 2) return 1;
  const unsigned entries = read16(tiff + directory, big);
  for (unsigned i = 0; i < entries; ++i) {
    // A directory is a two-byte count followed by 12-byte entries: tag at 0, type at 2, count at
    // 4, value at 8. With the directory at 8, entry 1 starts at 8 + 2 + 12 = 22.
    const size_t at = directory + 2 + size_t{i} * 12;
    if (at + 12 > size) return 1;
    if (read16(tiff + at, big) != 0x0112) continue;
    if (read16(tiff + at + 2, big) != 3) return 1;  // a SHORT, as the standard has it
    // A SHORT fills the first two bytes of the four-byte value field in both byte orders, so
    // read16 at offset 8 serves for either.
    const unsigned value = read16(tiff + at + 8, big);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

Photo fromStb(const std::string& path, const std::string& bytes, const char* format) {
  int width = 0, height = 0, channels = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // stb_image takes its length as an int, so a longer buffer is cut to what an int can hold.
  const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    throw std::runtime_error(path + ": not a readable " + format + " image (" +
                             stbi_failure_reason() + ")");
  if (int64_t{width} * height > MOST_PIXELS)
    throw std::runtime_error(path + ": " + std::to_string(width) + "x" + std::to_string(height) +
                             " is larger than the tool takes");
  // The final 3 asks for RGB whatever the file holds, which is why the copy below counts three
  // bytes a pixel and ignores channels. The unique_ptr releases the buffer even if that copy
  // throws.
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 3), stbi_image_free);
  if (!pixels)
    throw std::runtime_error(path + ": not a readable " + format + " image (" +
                             stbi_failure_reason() + ")");
  Photo photo;
  photo.format = format;
  photo.storedWidth = width;
  photo.storedHeight = height;
  photo.image = {width, height,
                 std::vector<uint8_t>(pixels.get(), pixels.get() + size_t(width) * height * 3)};
  return photo;
}

Photo fromWebp(const std::string& path, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  // Only the header is parsed here, which gives the animation flag and the size before
  // WebPDecodeRGB allocates anything.
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK)
    throw std::runtime_error(path + ": not a readable WebP image");
  if (features.has_animation)
    throw std::runtime_error(path + ": an animated WebP; save one frame of it as an image");
  if (int64_t{features.width} * features.height > MOST_PIXELS)
    throw std::runtime_error(path + ": larger than the tool takes");
  int width = 0, height = 0;
  const std::unique_ptr<uint8_t, void (*)(void*)> pixels(
      WebPDecodeRGB(data, bytes.size(), &width, &height), WebPFree);
  if (!pixels) throw std::runtime_error(path + ": not a readable WebP image");
  Photo photo;
  photo.format = "WebP";
  photo.storedWidth = width;
  photo.storedHeight = height;
  photo.image = {width, height,
                 std::vector<uint8_t>(pixels.get(), pixels.get() + size_t(width) * height * 3)};
  return photo;
}

}  // namespace

// Walks the segments by their lengths without decoding. An APP1 segment that lacks the Exif
// signature is stepped over, and the first one that has it settles the answer.
int jpegOrientation(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = 2;  // after the start of image
  // Markers up to the first scan; EXIF sits in an APP1 segment near the start.
  while (at + 4 <= bytes.size() && p[at] == 0xFF) {
    const unsigned marker = p[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = read16(p + at + 2, true);
    // The length counts its own two bytes but not the marker's two, so less than 2 is malformed. A
    // segment at 2 with length 16 is followed by one at 2 + 2 + 16 = 20.
    if (length < 2 || at + 2 + length > bytes.size()) break;
    // The view's explicit length of 6 keeps the two zero bytes in the signature. The TIFF data
    // starts after marker, length and signature, at + 10, and is length - 8 bytes long; the length
    // >= 8 test stops that from wrapping.
    if (marker == 0xE1 && length >= 8 && startsWith(bytes, std::string_view("Exif\0\0", 6), at + 4))
      return tiffOrientation(p + at + 10, length - 8);
    at += 2 + length;
  }
  return 1;
}

// Works backwards: for each output pixel it computes the stored pixel that belongs there, so every
// output position is filled exactly once.
RgbImage orientImage(const RgbImage& s, int orientation) {
  if (orientation <= 1 || orientation > 8) return s;
  // Orientations 5 to 8 involve a quarter turn or transposition, so width and height change
  // places.
  const bool swaps = orientation >= 5;
  RgbImage out;
  out.width = swaps ? s.height : s.width;
  out.height = swaps ? s.width : s.height;
  out.rgb.resize(s.rgb.size());
  const int w = s.width, h = s.height;
  for (int oy = 0; oy < out.height; ++oy) {
    for (int ox = 0; ox < out.width; ++ox) {
      int x = ox, y = oy;
      switch (orientation) {
        case 2:
          x = w - 1 - ox;
          break;  // mirrored
        case 3:
          x = w - 1 - ox, y = h - 1 - oy;
          break;  // upside down
        case 4:
          y = h - 1 - oy;
          break;  // mirrored upside down
        case 5:
          x = oy, y = ox;
          break;  // transposed
        // For a stored 4 x 3 image the output is 3 x 4, and its top left pixel (0,0) comes from x
        // = 0, y = 2, the stored bottom left.
        case 6:
          x = oy, y = h - 1 - ox;
          break;  // needs a quarter turn clockwise
        case 7:
          x = w - 1 - oy, y = h - 1 - ox;
          break;  // transverse
        case 8:
          x = w - 1 - oy, y = ox;
          break;  // needs a quarter turn anticlockwise
      }
      const size_t from = (size_t(y) * w + x) * 3, to = (size_t(oy) * out.width + ox) * 3;
      for (size_t c = 0; c < 3; ++c) out.rgb[to + c] = s.rgb[from + c];
    }
  }
  return out;
}

Photo readPhoto(const std::string& path) {
  const std::string bytes = slurp(path);
  if (startsWith(bytes, "\x89PNG")) {
    // libpng's reader opens the file again by its path; the bytes already read served only to
    // recognise the format.
    Photo photo;
    photo.format = "PNG";
    photo.image = readPng(path);
    photo.storedWidth = photo.image.width;
    photo.storedHeight = photo.image.height;
    return photo;
  }
  if (startsWith(bytes, "\xFF\xD8\xFF")) {
    Photo photo = fromStb(path, bytes, "JPEG");
    // The orientation comes from the file's bytes, as the decoded pixels no longer carry it.
    photo.orientation = jpegOrientation(bytes);
    photo.image = orientImage(photo.image, photo.orientation);
    return photo;
  }
  // RIFF is a container shared with other formats such as WAV, so the WEBP tag after its four-byte
  // size field must match too.
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return fromWebp(path, bytes);
  if (startsWith(bytes, "BM")) return fromStb(path, bytes, "BMP");
  if (startsWith(bytes, "GIF8")) return fromStb(path, bytes, "GIF");
  throw std::runtime_error(path + ": not a JPEG, PNG, WebP, BMP or GIF image");
}

}  // namespace xmas
