#pragma once
// Pixels, styled lines, boxes and filled boxes on the active page, clipped to the page.

#include <cstdint>

#include "display/surface.h"

namespace xmas {

// A colour argument: its low 8 bits, 16..255 drawing in 15; -1 (where accepted) is the
// foreground colour.
uint8_t clampColor(int16_t colour);

void setPixel(Surface& surface, int16_t x, int16_t y, int16_t colour);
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
