// The shown page through the palette, pixel by pixel.

#include "machine/page_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace xmas {
namespace {

// The values add up by channel: 1, 2 and 4 put AA into blue, green and red, and 56 puts 55 into
// all three, so 57 = 56 + 1 gives 5555FF.
TEST(PagePixels, ColourValuesGiveTheirChannels) {
  struct Case {
    uint8_t value;
    uint32_t argb;
  };
  // Black, blue, green, red, brown, light grey, dark grey, light blue, yellow, white.
  for (const Case c : {Case{0, 0xFF000000},
                       {1, 0xFF0000AA},
                       {2, 0xFF00AA00},
                       {4, 0xFFAA0000},
                       {20, 0xFFAA5500},
                       {7, 0xFFAAAAAA},
                       {56, 0xFF555555},
                       {57, 0xFF5555FF},
                       {62, 0xFFFFFF55},
                       {63, 0xFFFFFFFF}})
    EXPECT_EQ(colorValueToArgb(c.value), c.argb) << int{c.value};
}

TEST(PagePixels, EveryPixelTakesTheColourOfItsFourPlaneBits) {
  std::array<std::vector<uint8_t>, PLANE_COUNT> planes;
  uint32_t seed = 1;
  DisplayView view;
  for (int p = 0; p < PLANE_COUNT; ++p) {
    planes[p].resize(PLANE_BYTES);
    // The fixed seed gives the same bytes on every run; the top byte is used because the low bits
    // of such a generator repeat after short periods.
    for (uint8_t& b : planes[p]) b = static_cast<uint8_t>((seed = seed * 69069 + 1) >> 24);
    view.planes[p] = planes[p].data();
  }
  const std::array<uint8_t, 16> palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  view.palette = palette.data();
  std::vector<uint32_t> argb(PAGE_WIDTH * PAGE_HEIGHT);
  std::vector<uint8_t> rgb(PAGE_WIDTH * PAGE_HEIGHT * 3);
  pageToArgb(view, argb.data());
  pageToRgb(view, rgb.data());
  int wrong = 0;
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      int index = 0;
      // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 of the row, shifted
      // right by 5. Plane p supplies bit p of the index.
      for (int p = 0; p < PLANE_COUNT; ++p)
        index |= ((planes[p][y * PLANE_STRIDE + x / 8] >> (7 - x % 8)) & 1) << p;
      const uint32_t want = colorValueToArgb(palette[index]);
      const size_t i = static_cast<size_t>(y) * PAGE_WIDTH + x;
      const uint32_t fromRgb =
          0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
      // Counting gives one failure for the whole page instead of one for each wrong pixel.
      wrong += argb[i] != want || fromRgb != want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace xmas
