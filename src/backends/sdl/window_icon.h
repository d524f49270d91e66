#pragma once
// The window's icon: the decorated tree of the default picture, painted at build time.

#include <cstddef>

namespace xmas {

constexpr int WINDOW_ICON_SIZE = 64;
constexpr std::size_t WINDOW_ICON_BYTES = std::size_t{WINDOW_ICON_SIZE} * WINDOW_ICON_SIZE * 4;
// R G B A bytes, straight alpha, rows top first.
extern const unsigned char WINDOW_ICON_RGBA[WINDOW_ICON_BYTES];

}  // namespace xmas
