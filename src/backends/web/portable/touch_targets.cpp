#include "backends/web/portable/touch_targets.h"

#include <algorithm>
#include <cmath>

#include "machine/machine_shape.h"

namespace xmas_web {

using xmas::DriverPoint;
using xmas::PAGE_HEIGHT;
using xmas::PAGE_WIDTH;
using xmas::PointerTarget;

namespace {

// The nearest point of a target that lies within `reach` of (x, y), or nothing: positions in
// driver pixels, `perX` and `perY` driver pixels to the unit `reach` is in.
std::optional<DriverPoint> nearTarget(std::span<const PointerTarget> targets, double x, double y,
                                      double perX, double perY, double reach) {
  std::optional<DriverPoint> best;
  double bestDistance = reach;
  for (const PointerTarget& t : targets) {
    // A driver position covers [p, p + 1).
    const double dx = std::max({t.left - x, 0.0, x - (t.right + 1.0)}) / perX;
    const double dy = std::max({t.top - y, 0.0, y - (t.bottom + 1.0)}) / perY;
    const double distance = std::hypot(dx, dy);
    if (distance > bestDistance) continue;
    bestDistance = distance;
    best = DriverPoint{std::clamp(static_cast<int>(std::floor(x)), int{t.left}, int{t.right}),
                       std::clamp(static_cast<int>(std::floor(y)), int{t.top}, int{t.bottom})};
  }
  return best;
}

}  // namespace

std::optional<DriverPoint> touchedTarget(std::span<const PointerTarget> targets,
                                         const xmas::PixelRect& picture, double ratio,
                                         double clientX, double clientY, double reachCss) {
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  const double x = (clientX * ratio - picture.x) * PAGE_WIDTH / picture.width;
  const double y = (clientY * ratio - picture.y) * PAGE_HEIGHT / picture.height;
  const double perX = PAGE_WIDTH * ratio / picture.width;
  const double perY = PAGE_HEIGHT * ratio / picture.height;
  return nearTarget(targets, x, y, perX, perY, reachCss);
}

}  // namespace xmas_web
