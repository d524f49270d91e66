#pragma once
// Fitting a photograph-like image with square pixels onto the 640 x 350 page shown at 4:3.

#include "io/png_file.h"

namespace xmas {

// The largest 4:3 rectangle around the centre, scaled to 640 x 350 by area averaging in linear
// light. The result's pixels are 1.371 times as tall as wide, as the card shows them.
RgbImage fitToPage(const RgbImage& image);

// The image centred on black bars to the smallest 4:3 rectangle that holds it (itself when it
// is 4:3), so that fitToPage then keeps all of it.
RgbImage padToFourByThree(const RgbImage& image);

}  // namespace xmas
