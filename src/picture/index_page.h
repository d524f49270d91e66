#pragma once
// A page as one colour index a byte, and its colours through the default palette.

#include <array>
#include <cstdint>
#include <vector>

#include "display/surface.h"

namespace xmas {

constexpr int PAGE_PIXELS = PAGE_WIDTH * PAGE_HEIGHT;

// 640 x 350 colour indices 0..15, row-major.
using IndexPage = std::vector<uint8_t>;

using Rgb = std::array<uint8_t, 3>;
// The default palette's 16 colours as 8-bit R G B.
std::array<Rgb, 16> defaultColours();

// The active page of the surface as indices, and indices onto the active page.
IndexPage readActivePage(const Surface& surface);
void writeActivePage(Surface& surface, const IndexPage& page);

// 640 x 350 x 3 bytes through the default palette.
std::vector<uint8_t> pageToDefaultRgb(const IndexPage& page);

}  // namespace xmas
