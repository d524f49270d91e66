/*
 * Converts between the surface's bit planes and a flat array of one index a byte, and turns such
 * an array into RGB bytes. Reading and writing must agree on the layout: eight pixels a byte with
 * the leftmost in the highest bit, and plane p holding bit p of the index.
 */
#include "picture/index_page.h"

#include <stdexcept>

#include "machine/page_pixels.h"

namespace xmas {

std::array<Rgb, 16> defaultColours() {
  std::array<Rgb, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t argb = colorValueToArgb(DEFAULT_PALETTE[i]);
    // Each cast keeps the low eight bits after the shift: 0xFFAA5500 gives {0xAA, 0x55, 0x00}.
    colours[i] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                  static_cast<uint8_t>(argb)};
  }
  return colours;
}

IndexPage readActivePage(const Surface& surface) {
  IndexPage page(PAGE_PIXELS, 0);
  const Page& planes = surface.active();
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const size_t byte = static_cast<size_t>(y * PLANE_STRIDE + x / 8);
      // x = 10 is bit 5 of the row's byte 1; set in planes 0 and 2 alone, it gives index 5.
      const int bit = 7 - x % 8;
      uint8_t index = 0;
      for (size_t p = 0; p < PLANE_COUNT; ++p)
        index = static_cast<uint8_t>(index | ((planes.planes[p][byte] >> bit) & 1) << p);
      page[static_cast<size_t>(y * PAGE_WIDTH + x)] = index;
    }
  }
  return page;
}

void writeActivePage(Surface& surface, const IndexPage& page) {
  if (page.size() != PAGE_PIXELS) throw std::invalid_argument("a page is 640 x 350 indices");
  Page& planes = surface.active();
  // The loop below only sets bits, so the old ones must go first.
  for (auto& plane : planes.planes) plane.fill(0);
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const uint8_t index = page[static_cast<size_t>(y * PAGE_WIDTH + x)];
      const size_t byte = static_cast<size_t>(y * PLANE_STRIDE + x / 8);
      const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
      for (size_t p = 0; p < PLANE_COUNT; ++p)
        if (index >> p & 1) planes.planes[p][byte] |= bit;
    }
  }
}

std::vector<uint8_t> pageToDefaultRgb(const IndexPage& page) {
  const std::array<Rgb, 16> colours = defaultColours();
  std::vector<uint8_t> rgb;
  rgb.reserve(page.size() * 3);
  for (const uint8_t index : page) {
    // The mask keeps the lookup inside the table: 17 reads colour 1.
    const Rgb& c = colours[index & 15];
    rgb.insert(rgb.end(), c.begin(), c.end());
  }
  return rgb;
}

}  // namespace xmas
