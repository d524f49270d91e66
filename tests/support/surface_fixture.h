#pragma once
// A card-mode surface and pixel sets, for the tests of everything that draws.

#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "display/primitives.h"
#include "display/surface.h"
#include "machine/machine_shape.h"

namespace xmas {
inline void PrintTo(Point p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace xmas

namespace xmas::test_support {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// Two pages are a quarter of a megabyte, too much for the stack.
inline std::unique_ptr<Surface> cardSurface() {
  auto surface = std::make_unique<Surface>();
  setCardScreen(*surface, 0, 0);
  return surface;
}

// Every pixel of the active page whose colour index is not background.
inline PixelSet pixelsNotOf(const Surface& surface, int16_t background) {
  PixelSet lit;
  for (int16_t y = 0; y < PAGE_HEIGHT; ++y) {
    for (int16_t x = 0; x < PAGE_WIDTH; ++x) {
      if (getPixel(surface, x, y) != background) lit.insert({x, y});
    }
  }
  return lit;
}
inline PixelSet litPixels(const Surface& surface) {
  return pixelsNotOf(surface, 0);
}

// The shown page as a presenter sees it: its planes, the live palette and its damage record.
inline DisplayView shownView(Surface& s) {
  DisplayView view;
  Page& shown = s.pages[s.visualPage];
  for (int p = 0; p < PLANE_COUNT; ++p) view.planes[p] = shown.planes[p].data();
  view.palette = s.palette.data();
  view.damage = &shown.damage;
  return view;
}

inline PixelSet rectangle(int left, int top, int right, int bottom) {
  PixelSet set;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) set.insert({x, y});
  }
  return set;
}

}  // namespace xmas::test_support
