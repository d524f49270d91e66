#pragma once
// The decoders behind the photo reader, one per format, each given the whole file's bytes.
// Each gives 8-bit RGB with any transparency already composited onto black, or throws
// PhotoError with the cause (the reader adds the file's name). A decoder refuses a file that is
// damaged or ends early rather than finish its picture in black, and refuses a picture larger
// than the limits below before it allocates for the pixels.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "image/rgb_image.h"

namespace xmas {

// The cause of a refused photo, without the file's name.
struct PhotoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Pixels a decoded photo may have (50 million: more than any phone's camera saves, and its
// RGB fits well within the tool's memory).
constexpr int64_t MOST_PHOTO_PIXELS = 50'000'000;
// A lossless WebP, and the alpha of a lossy one, is decoded by libwebp as four bytes a pixel
// beside ours: such a WebP may have half as many.
constexpr int64_t MOST_WEBP_LOSSLESS_PIXELS = MOST_PHOTO_PIXELS / 2;
// A JPEG is decoded at a reduced scale when it is large, so its header may claim more: up to
// this many pixels as stored.
constexpr int64_t MOST_JPEG_PIXELS = 200'000'000;
// A HEIF file is read item by item; a photo has a few, a grid of 512-pixel tiles some hundreds.
constexpr int64_t MOST_HEIF_ITEMS = 4096;
// The work of a HEIF image: the pixels of every picture decoded or composed (tiles, the
// canvas, alpha, a turned copy), each decode counted as at least HEIF_DECODE_PIXELS for the
// decoder it starts. A photo's tiles and its canvas, with room for the tiles past its edges
// (a 48-megapixel phone photo is 192 tiles of 512 x 512 on an 8064 x 6048 canvas: 102 million).
constexpr int64_t MOST_HEIF_WORK_PIXELS = 120'000'000;
constexpr int64_t HEIF_DECODE_PIXELS = 16'384;
// JPEGs are reduced only while the 4:3 crop keeps at least this width: twice the page's.
constexpr int LEAST_CROP_WIDTH = 1280;

struct DecodedPhoto {
  RgbImage image;                 // as stored, not yet turned upright
  std::string iccProfile;         // the embedded colour profile, empty for none
  bool coloursConverted = false;  // made sRGB by the decoder (coded primaries, CMYK inks)
  int orientation = 1;            // EXIF orientation still to apply (1..8), 1 for none
  int storedWidth = 0;            // the size the file says, before any reduced-scale decoding
  int storedHeight = 0;
  int scaleDenominator = 1;  // a JPEG decoded at 1/2, 1/4 or 1/8
};

// The error message for a picture over MOST_PHOTO_PIXELS (or another limit).
[[noreturn]] void refuseSize(int64_t width, int64_t height, int64_t most);

DecodedPhoto decodeJpeg(std::string_view bytes);
DecodedPhoto decodePng(std::string_view bytes);
DecodedPhoto decodeGif(std::string_view bytes);
DecodedPhoto decodeWebp(std::string_view bytes);
// HEIC and AVIF: the primary image, turned and mirrored as the file says.
DecodedPhoto decodeHeif(std::string_view bytes);

// The EXIF orientation (1..8) in a JPEG's APP1 segment bytes (starting "Exif\0\0"); 1 when
// there is none or it is unreadable.
int exifOrientation(std::string_view app1);

// Straight alpha composited onto black: width x height RGBA bytes into RGB, in place.
void compositeOnBlack(std::vector<uint8_t>& rgba, int64_t pixels);

}  // namespace xmas
