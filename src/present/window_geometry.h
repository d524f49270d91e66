#pragma once
// Where the 640 x 350 page goes in a window: shown at 4:3 (the height of 480 lines, as a
// monitor of the time showed it), centred with black bars, and the mapping between window
// points and the pointer driver's 0..639 x 0..349.

#include <algorithm>
#include <cstdint>

namespace xmas {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(PixelSize, PixelSize) = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(PixelRect, PixelRect) = default;
};

constexpr int64_t area(PixelRect r) {
  return int64_t{r.width} * r.height;
}

// The smallest rectangle holding both.
constexpr PixelRect boundingBox(PixelRect a, PixelRect b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

struct DriverPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(DriverPoint, DriverPoint) = default;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(WindowPoint, WindowPoint) = default;
};

constexpr int SHOWN_WIDTH = 640;   // the page's width on a 4:3 screen...
constexpr int SHOWN_HEIGHT = 480;  // ...and the height its 350 rows fill

// The largest whole multiple of 640 x 480 that fits the usable desktop (at least 1x).
PixelSize chooseWindowSize(int usableWidth, int usableHeight);

// The 4:3 picture inside an output of that size, centred.
PixelRect letterbox(int outputWidth, int outputHeight);

// The whole nearest-neighbour factors (at least 1) for the prescale: the page becomes
// 640a x 350b, which then goes linearly to the picture's size.
PixelSize prescaleFactors(const PixelRect& picture);

// The driver position under a window point (by the window pixel's centre), clamped to the page.
DriverPoint windowToDriver(const PixelRect& picture, int windowX, int windowY);
// The window pixel holding the centre of a driver position; windowToDriver maps it back
// while the picture is at least 640 x 350.
WindowPoint driverToWindow(const PixelRect& picture, int driverX, int driverY);

}  // namespace xmas
