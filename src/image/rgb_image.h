#pragma once
// An image of 8-bit RGB pixels in memory: what the photo readers give, the dithering takes and
// the PNG files hold.

#include <cstdint>
#include <vector>

namespace xmas {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3 bytes, R G B, rows top first
};

}  // namespace xmas
