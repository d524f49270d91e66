/*
 * Paints shapes onto a page of 4-bit colour indices, blending colours by ordered dithering. The
 * fills work out which pixels a shape covers, ask a brush for the colour at each position and
 * store it through set, which does the final clipping; line stores one fixed colour the same way.
 * Ramps and mixes compare a blend amount with a threshold that depends on position, so
 * neighbouring shapes share one dither pattern. A separate generator yields repeatable
 * pseudo-random numbers from its running state.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace xmas::painter {

Brush solid(uint8_t colour) {
  return [colour](int, int) { return colour; };
}

double bayerThreshold(int x, int y) {
  static constexpr int MATRIX[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  // Adding 0.5 keeps thresholds strictly between 0 and 1, so in mix an amount of 0 always gives a
  // and 1 always gives b. An amount of 0.5 exceeds the entries 0 to 31, half of each 8x8 tile.
  return (MATRIX[y & 7][x & 7] + 0.5) / 64.0;
}

uint8_t mix(uint8_t a, uint8_t b, double amount, int x, int y) {
  return amount > bayerThreshold(x, y) ? b : a;
}

// Needs at least one stop, in ascending order. With stops at 0 and 0.5, t = 0.125 gives amount
// 0.25, so one pixel in four takes the second colour. Two stops at one position make a hard edge,
// and that exact position keeps the earlier colour.
uint8_t Ramp::at(double t, int x, int y) const {
  if (t <= stops.front().first) return stops.front().second;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].first) {
      const double span = stops[i].first - stops[i - 1].first;
      const double amount = span <= 0 ? 1.0 : (t - stops[i - 1].first) / span;
      return mix(stops[i - 1].second, stops[i].second, amount, x, y);
    }
  }
  return stops.back().second;
}

Canvas::Canvas() : page_(PAGE_PIXELS, BLACK) {}

void Canvas::set(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= PAGE_WIDTH || y >= PAGE_HEIGHT) return;
  // Only the low four bits are kept, so 17 is stored as 1.
  page_[static_cast<size_t>(y * PAGE_WIDTH + x)] = colour & 15;
}

uint8_t Canvas::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= PAGE_WIDTH || y >= PAGE_HEIGHT) return BLACK;
  return page_[static_cast<size_t>(y * PAGE_WIDTH + x)];
}

// Both corners are included; reversed corners paint nothing.
void Canvas::fillRect(int x1, int y1, int x2, int y2, const Brush& brush) {
  for (int y = std::max(0, y1); y <= std::min(PAGE_HEIGHT - 1, y2); ++y)
    for (int x = std::max(0, x1); x <= std::min(PAGE_WIDTH - 1, x2); ++x) set(x, y, brush(x, y));
}

void Canvas::fillDisc(double cx, double cy, double rx, const Brush& brush, double squash) {
  // The radius is given in horizontal pixels; the division converts it to rows, and squash then
  // scales the height alone.
  fillEllipse(cx, cy, rx, rx / PIXEL_ASPECT * squash, brush);
}

void Canvas::fillEllipse(double cx, double cy, double rx, double ry, const Brush& brush) {
  const int top = static_cast<int>(std::floor(cy - ry));
  const int bottom = static_cast<int>(std::ceil(cy + ry));
  for (int y = top; y <= bottom; ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    if (dy * dy > 1) continue;
    const double half = rx * std::sqrt(1 - dy * dy);
    // Takes the pixels whose centres lie within the span: cx = 10 and half = 2.5 give 7 to 12,
    // with centres 7.5 to 12.5. The brush is also called for positions off the page, since only
    // set clips here.
    const int from = static_cast<int>(std::ceil(cx - half - 0.5));
    const int to = static_cast<int>(std::floor(cx + half - 0.5));
    for (int x = from; x <= to; ++x) set(x, y, brush(x, y));
  }
}

void Canvas::fillPolygon(const std::vector<PointF>& points, const Brush& brush) {
  if (points.size() < 3) return;
  double top = points[0].y;
  double bottom = points[0].y;
  for (const PointF& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<double> crossings;
  for (int y = std::max(0, static_cast<int>(std::floor(top)));
       y <= std::min(PAGE_HEIGHT - 1, static_cast<int>(std::ceil(bottom))); ++y) {
    const double sy = y + 0.5;
    crossings.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const PointF& a = points[i];
      const PointF& b = points[(i + 1) % points.size()];
      // An edge counts only if its ends fall on different sides of the row's centre. This skips
      // horizontal edges, which would divide by zero below, and counts a vertex shared by two
      // edges once where the outline passes through it.
      if ((a.y <= sy) == (b.y <= sy)) continue;
      crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    // Crossings arrive in outline order; sorting makes each consecutive pair an inside span, so
    // overlapping parts follow the even-odd rule.
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
      const int to = static_cast<int>(std::floor(crossings[i + 1] - 0.5));
      for (int x = from; x <= to; ++x) set(x, y, brush(x, y));
    }
  }
}

void Canvas::line(double x1, double y1, double x2, double y2, uint8_t colour) {
  // Stepping along the longer axis moves at most one pixel per step, which leaves no gaps. The
  // minimum of 1 avoids dividing by zero when both ends coincide.
  const int steps =
      std::max(1, static_cast<int>(std::ceil(std::max(std::abs(x2 - x1), std::abs(y2 - y1)))));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    set(static_cast<int>(std::lround(x1 + (x2 - x1) * t)),
        static_cast<int>(std::lround(y1 + (y2 - y1) * t)), colour);
  }
}

double Scatter::next() {
  state_ = state_ * 1664525u + 1013904223u;
  // Drops the low eight bits, the least random ones in a generator of this kind.
  return (state_ >> 8) / 16777216.0;
}

int Scatter::range(int low, int high) {
  // Both ends can occur: range(3, 5) scales by 3 and truncates to 0, 1 or 2 before adding 3.
  return low + static_cast<int>(next() * (high - low + 1));
}

}  // namespace xmas::painter
