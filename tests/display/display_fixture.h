#pragma once
// A card-mode surface on the heap and helpers to read pixels and expect errors.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "common/errors.h"
#include "display/primitives.h"
#include "display/surface.h"

namespace xmas::testing {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// Two pages are a quarter of a megabyte, too much for the stack.
inline std::unique_ptr<Surface> cardSurface() {
  auto surface = std::make_unique<Surface>();
  setCardScreen(*surface, 0, 0);
  return surface;
}

// Every pixel of the active page whose colour index is not 0.
inline PixelSet litPixels(const Surface& surface) {
  PixelSet lit;
  for (int16_t y = 0; y < PAGE_HEIGHT; ++y) {
    for (int16_t x = 0; x < PAGE_WIDTH; ++x) {
      if (getPixel(surface, x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

inline PixelSet rectangle(int left, int top, int right, int bottom) {
  PixelSet set;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) set.insert({x, y});
  }
  return set;
}

// The error number an action raises, or -1 when it raises none.
inline int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CardError& error) {
    return error.number();
  }
  return -1;
}

}  // namespace xmas::testing
