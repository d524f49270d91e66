#pragma once
// The card's frames as the video's 4:2:0 Y'CbCr (BT.601 matrix, studio range, as the stream
// is tagged). Each 2 x 2 of pixels shares one colour sample, the mean of their colours. A
// dithered picture's neighbouring dots are often far apart in colour, and the shared sample
// then shifts each dot's channels: so each pixel's luma is chosen, given the shared sample as
// a player repeats it over the four, to bring the pixel's R'G'B' back as close as it can
// (least absolute difference over the three channels) rather than by the matrix alone.

#include <cstdint>

namespace xmas {

struct YuvPlanes {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int yPitch, cbPitch, crPitch;  // bytes a row
};

// width x height 0xAARRGGBB pixels (both sides even) into the planes, whose colour planes are
// half as wide and half as high. `converted` (the same size and pitch, in pixels) holds the
// pixels the planes were last made from: a 2 x 2 equal to it is left as it is in the planes,
// so only what changed is worked on, and what is made is copied into it.
void argbToYuv420(const uint32_t* argb, uint32_t* converted, int pitch, int width, int height,
                  const YuvPlanes& out);

// The R'G'B' a player shows for the luma and colour sample given, clamped to 0..255.
void yuvToRgb(int y, int cb, int cr, uint8_t rgb[3]);

}  // namespace xmas
