#pragma once
// The card's icon: the decorated tree of the default picture, square, on transparency.

#include <cstdint>
#include <string>
#include <vector>

namespace xmas::painter {

constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

struct RgbaImage {
  int size = 0;               // width and height
  std::vector<uint8_t> rgba;  // size x size x 4 bytes, straight alpha, rows top first
};

RgbaImage paintIcon(int size);

// A C++ source defining the window icon's pixels (see backends/sdl/window_icon.h).
std::string windowIconSource(const RgbaImage& icon);

}  // namespace xmas::painter
