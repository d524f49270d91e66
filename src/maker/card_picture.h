#pragma once
// A photo to the card's picture file as the picture tool makes it, with the maker's choice of
// where the 4:3 crop lies.

#include <string>

#include "dither/page_fit.h"
#include "image/rgb_image.h"

namespace xmas {

// The photo's 4:3 crop with its centre at (x %, y %) of the photo's width and height, moved
// inside the photo where it would leave it, as `encode --crop-at X,Y` takes it; a negative x
// keeps the tool's own crop.
CropBox cropFrame(int width, int height, double xPercent, double yPercent);

// The picture file: the tool's `encode` of the photo (the page the photo makes by
// choosePageFit), dithered to the 16 colours.
std::string pictureFromPhoto(const RgbImage& photo, PhotoFit fit, double xPercent, double yPercent);

}  // namespace xmas
