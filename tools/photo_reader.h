#pragma once
// Photographs and other images in the usual formats, recognised by their first bytes:
//   PNG         libpng (every PNG kind, transparency on black), as the picture tool always read
//   JPEG        stb_image, turned upright by its EXIF orientation
//   BMP, GIF    stb_image (a GIF's first frame)
//   WebP        libwebp (a still image; an animation is refused)

#include <string>

#include "io/png_file.h"

namespace xmas {

struct Photo {
  RgbImage image;       // upright
  std::string format;   // "JPEG", "PNG", ...
  int orientation = 1;  // the EXIF orientation it was turned by, 1 for none
  int storedWidth = 0;  // as the file stores it, before turning
  int storedHeight = 0;
};

// std::runtime_error naming the file and the cause.
Photo readPhoto(const std::string& path);

// The EXIF orientation (1..8) in a JPEG file's bytes; 1 when there is none or it is unreadable.
int jpegOrientation(const std::string& bytes);

// The image as a viewer shows a stored image with that EXIF orientation.
RgbImage orientImage(const RgbImage& stored, int orientation);

}  // namespace xmas
