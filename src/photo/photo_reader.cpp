/*
 * Turns a file or a block of bytes into an upright RGB photo. readPhoto reads the file under a
 * byte limit and hands the bytes to readPhotoBytes, which picks a decoder by the leading bytes,
 * then converts the colours and turns the picture by the orientation the decoder reported. A
 * PhotoError or exhausted memory during decoding becomes an InputFileError carrying the file's
 * name. refuseSize, compositeOnBlack and exifOrientation stand outside that path, as helpers for
 * decoders to call.
 */
#include "photo/photo_reader.h"

#include <libheif/heif.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/errors.h"
#include "photo/colour_profile.h"
#include "photo/decoders.h"

namespace xmas {

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file, or a refusal as soon as more than MOST_PHOTO_BYTES have come: /dev/zero and
// an endless pipe end here.
std::string readBounded(const std::string& path) {
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw InputFileError("cannot read " + path + ": " + std::strerror(errno), false);
  std::string bytes;
  std::vector<char> chunk(1 << 20);
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // Tested before the append, so bytes never grows past the limit and the subtraction cannot
    // wrap. A file of exactly the limit passes: its last read returns 0, and 0 > 0 is false.
    if (got > MOST_PHOTO_BYTES - bytes.size())
      throw InputFileError(path + ": more than " + std::to_string(MOST_PHOTO_BYTES >> 20) +
                               " MB, larger than any photo the tool takes",
                           false);
    bytes.append(chunk.data(), got);
    // fread comes back short only at the end or on an error; ferror below tells the two apart.
    if (got < chunk.size()) break;
  }
  if (std::ferror(file.get()))
    throw InputFileError("cannot read " + path + ": " + std::strerror(errno), false);
  return bytes;
}

// The length test comes first because substr throws when `at` lies beyond the end; bytes that are
// too short simply do not match.
bool startsWith(std::string_view bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

// Kinds that libheif knows but cannot decode count as well, so they go to decodeHeif and not to
// the final refusal in readPhotoBytes.
bool isHeif(std::string_view bytes) {
  if (!startsWith(bytes, "ftyp", 4)) return false;
  const int length = static_cast<int>(std::min<size_t>(bytes.size(), 64));
  const heif_filetype_result kind =
      heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.data()), length);
  return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

std::string heifFormat(std::string_view bytes) {
  const int length = static_cast<int>(std::min<size_t>(bytes.size(), 64));
  const heif_brand brand = heif_main_brand(reinterpret_cast<const uint8_t*>(bytes.data()), length);
  return brand == heif_avif || brand == heif_avis ? "AVIF" : "HEIC";
}

}  // namespace

void refuseSize(int64_t width, int64_t height, int64_t most) {
  throw PhotoError(std::to_string(width) + "x" + std::to_string(height) +
                   " pixels, more than the " + std::to_string(most / 1'000'000) +
                   " million the tool takes");
}

void compositeOnBlack(std::vector<uint8_t>& rgba, int64_t pixels) {
  // Forward in place: each pixel's three bytes land at or before its four.
  for (int64_t i = 0; i < pixels; ++i) {
    // Pixel 1 is read from byte 4 and written from byte 3. Adding 127 rounds the division to the
    // nearest value: 201 at alpha 128 gives 25855 / 255 = 101.
    const size_t from = size_t(i) * 4, to = size_t(i) * 3;
    const unsigned alpha = rgba[from + 3];
    for (size_t c = 0; c < 3; ++c)
      rgba[to + c] = static_cast<uint8_t>((rgba[from + c] * alpha + 127) / 255);
  }
  // The buffer keeps its size: a smaller copy would hold both at once.
  rgba.resize(size_t(pixels) * 3);
}

// Data that is too short, malformed or without a usable entry gives 1, which means no turn. The
// six-byte prefix is skipped without being compared.
int exifOrientation(std::string_view app1) {
  // "Exif\0\0", then TIFF data: byte order, 42, the offset of the first image directory.
  if (app1.size() < 6 + 8) return 1;
  const auto* tiff = reinterpret_cast<const unsigned char*>(app1.data()) + 6;
  const size_t size = app1.size() - 6;
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
  // Neither reader checks bounds: the caller must first have shown that the bytes lie within size.
  const auto read16 = [&](size_t at) -> unsigned {
    return big ? (tiff[at] << 8 | tiff[at + 1]) : (tiff[at + 1] << 8 | tiff[at]);
  };
  const auto read32 = [&](size_t at) -> uint32_t {
    return big ? (uint32_t{tiff[at]} << 24 | tiff[at + 1] << 16 | tiff[at + 2] << 8 | tiff[at + 3])
               : (uint32_t{tiff[at + 3]} << 24 | tiff[at + 2] << 16 | tiff[at + 1] << 8 | tiff[at]);
  };
  if (read16(2) != 42) return 1;
  const uint32_t directory = read32(4);
  // size is at least 8 here, so size - 2 cannot wrap, and passing this test puts the two-byte
  // entry count inside the data.
  if (directory > size - 2) return 1;
  const unsigned entries = read16(directory);
  for (unsigned i = 0; i < entries; ++i) {
    const size_t at = directory + 2 + size_t{i} * 12;
    if (at + 12 > size) return 1;
    if (read16(at) != 0x0112) continue;
    if (read16(at + 2) != 3) return 1;  // a SHORT, as the standard has it
    // A SHORT fills the first two of the four value bytes: big-endian 00 06 00 00 reads as 6,
    // where a 32-bit read would give 393216.
    const unsigned value = read16(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

// Walks the output and looks up the stored pixel for each place, so no output pixel is missed.
// Orientations 5 to 8 exchange width and height; a value outside 2 to 8 returns a plain copy.
RgbImage orientImage(const RgbImage& s, int orientation) {
  if (orientation <= 1 || orientation > 8) return s;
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
        case 6:
          // With a 4 x 3 stored image, output (0, 0) takes x = 0, y = 2: the stored bottom left
          // becomes the top left.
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

Photo readPhotoBytes(const std::string& name, std::string_view bytes) {
  Photo photo;
  DecodedPhoto decoded;
  try {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) {
      photo.format = "PNG";
      decoded = decodePng(bytes);
    } else if (startsWith(bytes, "\xFF\xD8\xFF")) {
      photo.format = "JPEG";
      decoded = decodeJpeg(bytes);
    } else if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
      photo.format = "GIF";
      decoded = decodeGif(bytes);
    } else if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) {
      photo.format = "WebP";
      decoded = decodeWebp(bytes);
    } else if (isHeif(bytes)) {
      photo.format = heifFormat(bytes);
      decoded = decodeHeif(bytes);
    } else if (startsWith(bytes, "BM")) {
      throw PhotoError("a BMP image, which the tool does not read; save it as PNG");
    } else {
      throw PhotoError("not a JPEG, PNG, HEIC, AVIF, WebP or GIF image");
    }
  } catch (const PhotoError& e) {
    throw InputFileError(name + ": " + e.what(), false);
  } catch (const std::bad_alloc&) {
    throw InputFileError(name + ": out of memory", false);
  }
  photo.storedWidth = decoded.storedWidth;
  photo.storedHeight = decoded.storedHeight;
  photo.scaleDenominator = decoded.scaleDenominator;
  // A decoder that has already converted the colours short-circuits this, so they are not
  // converted twice.
  photo.profileConverted =
      decoded.coloursConverted || convertToSrgb(decoded.image, decoded.iccProfile);
  photo.orientation = decoded.orientation;
  // Moving spares a second full-size buffer when no turn is needed.
  if (decoded.orientation == 1)
    photo.image = std::move(decoded.image);
  else
    photo.image = orientImage(decoded.image, decoded.orientation);
  return photo;
}

// The temporary string lives until the call returns, so the view into it stays valid throughout.
Photo readPhoto(const std::string& path) {
  return readPhotoBytes(path, readBounded(path));
}

}  // namespace xmas
