#pragma once
// Pixels, styled lines, boxes and filled boxes on the active page, clipped to the page.

#include <cstddef>
#include <cstdint>

#include "common/errors.h"
#include "display/surface.h"

namespace xmas {

// A colour argument: its low 8 bits, 16..255 drawing in 15; -1 (where accepted) is the
// foreground colour.
constexpr uint8_t clampColor(int16_t colour) {
  const auto low = static_cast<uint8_t>(static_cast<uint16_t>(colour) & 0xFF);
  return low > 15 ? uint8_t{15} : low;
}

// Inline, because the snow sets 800 pixels a pass with constant colours: each plane's bit is
// then set or cleared straight in the byte.
inline void setPixel(Surface& surface, int16_t x, int16_t y, int16_t colour) {
  if (!surface.inCardMode()) raise(ErrorCode::IllegalFunctionCall);
  const uint8_t c = clampColor(colour);
  surface.drawColor = c;
  placeCurrentPoint(surface, Point{x, y});
  if (x < 0 || x >= PAGE_WIDTH || y < 0 || y >= PAGE_HEIGHT) return;
  const auto at = static_cast<std::size_t>(y * PLANE_STRIDE + x / 8);
  const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
  Page& page = surface.active();
  for (int p = 0; p < PLANE_COUNT; ++p) {
    uint8_t& byte = page.planes[p][at];
    byte = ((c >> p) & 1) != 0 ? static_cast<uint8_t>(byte | mask)
                               : static_cast<uint8_t>(byte & ~mask);
  }
  page.markWritten(y, x / 8);
}
// The colour index 0..15 of the active page's pixel, or -1 off the page.
int16_t getPixel(const Surface& surface, int16_t x, int16_t y);
void drawLine(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
              uint16_t style = 0xFFFF);
void drawBox(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
             uint16_t style = 0xFFFF);
void fillBox(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// The segment drawing behind drawLine (clip, start rule, rasterise) in drawColor with the
// style in lineStyle, which rotates on per considered pixel. Changes no current point.
void drawSegment(Surface& surface, Point a, Point b);

// Fills the area around start with colour up to pixels of the border colour (both 0..15).
void floodFill(Surface& surface, Point start, uint8_t colour, uint8_t border);

}  // namespace xmas
