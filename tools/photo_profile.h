#pragma once
// An embedded colour profile (Display P3 from phones, Adobe RGB from cameras) to sRGB, the
// colours the card's palette is in.

#include <string_view>

#include "io/png_file.h"

namespace xmas {

// Converts the image in place with lcms2 and returns true; returns false, the image as it was,
// for a profile lcms2 cannot read or one that is not for RGB.
bool convertToSrgb(RgbImage& image, std::string_view iccProfile);

}  // namespace xmas
