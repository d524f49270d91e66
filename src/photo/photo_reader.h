#pragma once
// Photographs and other images in the usual formats, recognised by their first bytes, each read
// by a library made to meet hostile files:
//   JPEG        libjpeg-turbo, turned upright by its EXIF orientation; a large one decoded at
//               1/2, 1/4 or 1/8 scale while its 4:3 crop stays at least twice the page's width
//   PNG         libpng (every PNG kind)
//   GIF         giflib (the first frame)
//   WebP        libwebp (a still image; an animation is refused)
//   HEIC, AVIF  libheif (the primary image, turned and mirrored as the file says)
// BMP is refused with a word on what to do. Transparency is composited onto black, and an
// embedded colour profile converted to sRGB (lcms2). A file larger than MOST_PHOTO_BYTES, a
// picture over MOST_PHOTO_PIXELS as decoded (a JPEG's stored size up to MOST_JPEG_PIXELS), a
// HEIF file whose pictures together cost more than MOST_HEIF_WORK_PIXELS, each known before
// decoding, and a file the library finds damaged or truncated are refused with
// InputFileError naming the file; the same bytes always give the same picture.

#include <cstdint>
#include <string>
#include <string_view>

#include "image/rgb_image.h"

namespace xmas {

// The most bytes read from a file or pipe: photos from phones are a few megabytes, the largest
// cameras' JPEGs some tens.
constexpr size_t MOST_PHOTO_BYTES = 64 * 1024 * 1024;

struct Photo {
  RgbImage image;       // upright, sRGB
  std::string format;   // "JPEG", "PNG", "HEIC", ...
  int orientation = 1;  // the EXIF orientation it was turned by, 1 for none
  int storedWidth = 0;  // as the file stores it, before turning or reducing
  int storedHeight = 0;
  int scaleDenominator = 1;  // a JPEG decoded at 1/2, 1/4 or 1/8
  bool profileConverted = false;
};

// Reads the file (or pipe) at path, up to MOST_PHOTO_BYTES.
Photo readPhoto(const std::string& path);
// The same for bytes already in memory; `name` is the file's name for the messages.
Photo readPhotoBytes(const std::string& name, std::string_view bytes);

// The image as a viewer shows a stored image with that EXIF orientation.
RgbImage orientImage(const RgbImage& stored, int orientation);

}  // namespace xmas
