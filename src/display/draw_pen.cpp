/*
 * Resets a surface's pen from DrawPen's own member defaults, and recentres its current point.
 */
#include "display/draw_pen.h"

#include "display/surface.h"

namespace xmas {

void resetDrawPen(Surface& surface) {
  surface.pen = DrawPen{};
  surface.currentPoint = PAGE_CENTRE;
}

}  // namespace xmas
