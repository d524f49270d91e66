#pragma once
// 24-bit colour to the 16 colours of the default palette.

#include "image/rgb_image.h"
#include "picture/index_page.h"

namespace xmas {

enum class Dither { None, FloydSteinberg };

// A 640 x 350 image to colour indices. A pixel whose colour is one of the palette's keeps it
// exactly and neither gives nor takes diffused error; the others go to the nearest colour,
// with their error spread on unless dithering is off: serpentine Floyd-Steinberg in linear
// light, so that what the eye averages over a few pixels is the photo's light. Integer
// arithmetic throughout: the same bits on every machine and in the browser.
IndexPage quantiseToPage(const RgbImage& image, Dither dither);

}  // namespace xmas
