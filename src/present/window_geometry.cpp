/*
 * Works out the picture's place in a window and converts points between window and page. Both
 * conversions go through pixel centres, (2 * n + 1) / 2, in 64-bit whole numbers, so no rounding
 * error builds up and the products don't overflow.
 */
#include "present/window_geometry.h"

#include <algorithm>
#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

namespace {

// floor(numerator / denominator) for a positive denominator.
int64_t floorDivide(int64_t numerator, int64_t denominator) {
  const int64_t q = numerator / denominator;
  // C++ division rounds towards zero, so a negative quotient with a remainder needs one less: -3 /
  // 2 gives -1, the floor is -2.
  return (numerator % denominator != 0 && numerator < 0) ? q - 1 : q;
}

// The page position (0..size-1) under window offset `offset` of a span `span` pixels long.
int toPage(int offset, int span, int size) {
  if (span <= 0) return 0;
  const int64_t p = floorDivide((2 * int64_t{offset} + 1) * size, 2 * int64_t{span});
  // Points in the black bars land on the nearest page edge.
  return static_cast<int>(std::clamp<int64_t>(p, 0, size - 1));
}

int toWindow(int position, int span, int size) {
  return static_cast<int>(floorDivide((2 * int64_t{position} + 1) * span, 2 * int64_t{size}));
}

}  // namespace

PixelSize chooseWindowSize(int usableWidth, int usableHeight) {
  // A usable area of 1920 x 1040 gives min(3, 2) = 2, so 1280 x 960.
  const int k = std::max(1, std::min(usableWidth / SHOWN_WIDTH, usableHeight / SHOWN_HEIGHT));
  return {SHOWN_WIDTH * k, SHOWN_HEIGHT * k};
}

PixelRect letterbox(int outputWidth, int outputHeight) {
  const int64_t w = std::max(outputWidth, 1);
  const int64_t h = std::max(outputHeight, 1);
  PixelRect r;
  // Cross-multiplied to compare the shapes without fractions. For 1920 x 1080, 921600 >= 691200,
  // so the picture is 1440 x 1080 with x = 240.
  if (w * SHOWN_HEIGHT >= h * SHOWN_WIDTH) {  // wider than 4:3: bars left and right
    r.height = static_cast<int>(h);
    r.width = static_cast<int>(std::max<int64_t>(1, h * SHOWN_WIDTH / SHOWN_HEIGHT));
  } else {
    r.width = static_cast<int>(w);
    r.height = static_cast<int>(std::max<int64_t>(1, w * SHOWN_HEIGHT / SHOWN_WIDTH));
  }
  r.x = static_cast<int>((w - r.width) / 2);
  r.y = static_cast<int>((h - r.height) / 2);
  return r;
}

PixelSize prescaleFactors(const PixelRect& picture) {
  return {std::max(1, picture.width / PAGE_WIDTH), std::max(1, picture.height / PAGE_HEIGHT)};
}

DriverPoint windowToDriver(const PixelRect& picture, int windowX, int windowY) {
  return {toPage(windowX - picture.x, picture.width, PAGE_WIDTH),
          toPage(windowY - picture.y, picture.height, PAGE_HEIGHT)};
}

WindowPoint driverToWindow(const PixelRect& picture, int driverX, int driverY) {
  const int x = std::clamp(driverX, 0, PAGE_WIDTH - 1);
  const int y = std::clamp(driverY, 0, PAGE_HEIGHT - 1);
  return {picture.x + toWindow(x, picture.width, PAGE_WIDTH),
          picture.y + toWindow(y, picture.height, PAGE_HEIGHT)};
}

}  // namespace xmas
