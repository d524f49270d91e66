#pragma once
// The shown page through the palette as true-colour pixels, for the window and for PNG files.

#include <array>
#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

// A 6-bit colour value as 0xFFRRGGBB: a channel is 170 x its two-thirds bit (bits 0..2: blue,
// green, red) + 85 x its one-third bit (bits 3..5).
uint32_t colorValueToArgb(uint8_t value);

// 640 x 350 pixels, row-major, each 0xFFRRGGBB (SDL's ARGB8888).
void pageToArgb(const DisplayView& view, uint32_t* out);
// Every pair of colour indices as the two pixels' colours, for one palette.
struct PalettePairs {
  explicit PalettePairs(const uint8_t* palette);
  std::array<uint64_t, 256> pairs;  // index 2k in the low half, index 2k + 1 in the high half
};
// The same as pageToArgb for `count` pixels from pixel `first` in row-major order (both
// multiples of 8), into their places in the page-sized `out`.
void pagePixelsToArgb(const DisplayView& view, const PalettePairs& palette, int first, int count,
                      uint32_t* out);
// The eight pixels of one byte column from its four planes' bytes (plane p's in bits 8p..8p+7),
// into out[0..7]: the same as pagePixelsToArgb for those pixels, for a caller that has the
// bytes at hand.
void octetToArgb(const PalettePairs& palette, uint32_t planeBytes, uint32_t* out);
// 640 x 350 x 3 bytes, R G B.
void pageToRgb(const DisplayView& view, uint8_t* out);

}  // namespace xmas
