#pragma once
// A page of colour indices to paint on, with shapes filled by brushes. The page is shown at
// 4:3, so a pixel is PIXEL_ASPECT times as tall as it is wide: round things are painted as
// ellipses whose vertical radius is the horizontal one divided by it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "picture/index_page.h"

namespace xmas::painter {

constexpr double PIXEL_ASPECT = (480.0 / 350.0) / (640.0 / 640.0);

// The default palette's indices by name.
constexpr uint8_t BLACK = 0;
constexpr uint8_t BLUE = 1;
constexpr uint8_t GREEN = 2;
constexpr uint8_t CYAN = 3;
constexpr uint8_t RED = 4;
constexpr uint8_t MAGENTA = 5;
constexpr uint8_t BROWN = 6;
constexpr uint8_t LIGHT_GREY = 7;
constexpr uint8_t DARK_GREY = 8;
constexpr uint8_t LIGHT_BLUE = 9;
constexpr uint8_t LIGHT_GREEN = 10;
constexpr uint8_t LIGHT_CYAN = 11;
constexpr uint8_t LIGHT_RED = 12;
constexpr uint8_t LIGHT_MAGENTA = 13;
constexpr uint8_t YELLOW = 14;
constexpr uint8_t WHITE = 15;

// The colour index for a pixel of a shape.
using Brush = std::function<uint8_t(int x, int y)>;

Brush solid(uint8_t colour);
// 0..1 threshold of the 8 x 8 Bayer matrix at a pixel: ordered dithering between two colours.
double bayerThreshold(int x, int y);
// Mixes a and b: share of b is amount (0..1), spread by the Bayer matrix.
uint8_t mix(uint8_t a, uint8_t b, double amount, int x, int y);

// A ramp of colours at positions 0..1 (increasing); t picks a place on it, dithered.
struct Ramp {
  std::vector<std::pair<double, uint8_t>> stops;
  uint8_t at(double t, int x, int y) const;
};

struct PointF {
  double x = 0;
  double y = 0;
};

class Canvas {
 public:
  Canvas();

  void set(int x, int y, uint8_t colour);
  uint8_t get(int x, int y) const;
  const IndexPage& page() const { return page_; }

  void fillRect(int x1, int y1, int x2, int y2, const Brush& brush);
  // Centre and horizontal radius; the vertical radius is rx / PIXEL_ASPECT * squash.
  void fillDisc(double cx, double cy, double rx, const Brush& brush, double squash = 1.0);
  void fillEllipse(double cx, double cy, double rx, double ry, const Brush& brush);
  // Even-odd scanline fill of a polygon, pixel centres inside.
  void fillPolygon(const std::vector<PointF>& points, const Brush& brush);
  void line(double x1, double y1, double x2, double y2, uint8_t colour);

 private:
  IndexPage page_;
};

// A repeatable sequence for scattering stars and lights.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : state_(seed) {}
  double next();                 // 0..1
  int range(int low, int high);  // low..high
 private:
  uint32_t state_;
};

}  // namespace xmas::painter
