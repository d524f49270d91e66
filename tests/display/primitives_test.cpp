/*
 * Checks pixel, line, box and flood fill drawing by making the calls on test surfaces and reading
 * the result back through litPixels, getPixel or the raw planes. The line and box cases sit in
 * tables, so a new case is a new row, and a failure message carries the row's name or coordinates.
 * Besides the pixels, the tests pin the state a call leaves behind for the next one: the current
 * point, the drawing colour, the line style and the pen fractions. The flood fill is also compared
 * with a slow search in regionAround, which must look at the surface before the fill changes it.
 */
#include "display/primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/surface.h"
#include "display_fixture.h"

namespace xmas::test_support {
namespace {

// One line to draw and the exact set of pixels it must light. The ends may lie far off the page.
// The style is a 16-bit mask read from its top bit, so 0x8000 lights the first pixel and then one
// in sixteen.
struct LineCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  uint16_t style;
  PixelSet lit;
};

// Both ends count when the step lands on them: row(5, 10, 20, 2) holds x = 10, 12 and so on to 20,
// which is what the style 0xAAAA leaves of a line starting at 10.
PixelSet row(int y, int from, int to, int step = 1) {
  PixelSet set;
  for (int x = from; x <= to; x += step) set.insert({x, y});
  return set;
}

PixelSet column(int x, int from, int to, int step = 1) {
  PixelSet set;
  for (int y = from; y <= to; y += step) set.insert({x, y});
  return set;
}

PixelSet diagonal(int length) {
  PixelSet set;
  for (int k = 0; k < length; ++k) set.insert({k, k});
  return set;
}

// A quarter step changes row at the second pixel, not halfway along, and gives the same pixels
// from either end. A horizontal style starts at the left end whichever way the line runs. A
// vertical one starts at the first point, unless an end is clipped: from (5, 10) to (5, 400) it
// starts at row 349 and lights 349, 347 and so on up to row 11. Clipping rounds the crossing: from
// (-1, 0) to (2, 1) the line meets x = 0 a third of a row down, which becomes row 0.
TEST(DrawLine, LightsThePixelsOfTheRules) {
  const std::vector<LineCase> cases = {
      {"quarter step", 0, 0, 4, 1, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"quarter step reversed", 4, 1, 0, 0, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"steep quarter step", 0, 0, 1, 4, 0xFFFF, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"upward", 0, 4, 4, 3, 0xFFFF, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"style from the left", 10, 5, 20, 5, 0xAAAA, row(5, 10, 20, 2)},
      {"style from the left reversed", 20, 5, 10, 5, 0xAAAA, row(5, 10, 20, 2)},
      {"zero length", 5, 5, 5, 5, 0xFFFF, {{5, 5}}},
      {"zero length, first bit off", 5, 5, 5, 5, 0x7FFF, {}},
      {"across the page", -10, 100, 700, 100, 0xFFFF, row(100, 0, 639)},
      {"both ends left of the page", -50, -50, -10, -10, 0xFFFF, {}},
      {"vertical from its first point", 5, 10, 5, 20, 0x8000, {{5, 10}}},
      {"vertical upward from its first point", 5, 20, 5, 10, 0x8000, {{5, 20}}},
      {"vertical from the clipped second point", 5, 10, 5, 400, 0xAAAA, column(5, 11, 349, 2)},
      {"vertical from the clipped first point", 5, 400, 5, 10, 0xAAAA, column(5, 11, 349, 2)},
      {"vertical on the page", 5, 10, 5, 349, 0xAAAA, column(5, 10, 348, 2)},
      {"vertical clipped at both ends", 5, -10, 5, 400, 0xAAAA, column(5, 1, 349, 2)},
      {"style from the clipped left end", -3, 7, 5, 7, 0xAAAA, {{0, 7}, {2, 7}, {4, 7}}},
      {"clip rounds a third down", -1, 0, 2, 1, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}}},
      {"clip rounds a half up", -1, 0, 1, 1, 0xFFFF, {{0, 1}, {1, 1}}},
      {"clip rounds a negative half away from zero", -1, 1, 1, 0, 0xFFFF, {{0, 0}, {1, 0}}},
      {"far ends", -30000, 175, 30000, 175, 0xFFFF, row(175, 0, 639)},
      {"corner to corner of the number range", -32768, -32768, 32767, 32767, 0xFFFF, diagonal(350)},
      {"right and bottom edges", 639, 0, 639, 349, 0xFFFF, column(639, 0, 349)},
  };
  // Each case gets its own surface, so pixels left by one cannot hide a pixel missing from the
  // next. The widest case spans 65535 in each direction, more than an int16_t can hold.
  for (const LineCase& c : cases) {
    auto s = cardSurface();
    drawLine(*s, c.x1, c.y1, c.x2, c.y2, 9, c.style);
    EXPECT_EQ(litPixels(*s), c.lit) << c.name;
    // The point moves to the end as given, even off the page or when nothing was lit: the line to
    // (700, 100) leaves x at 700. The style argument serves one line only, so lineStyle must be
    // solid again afterwards.
    EXPECT_EQ(s->currentPoint, (Point{c.x2, c.y2})) << c.name;
    EXPECT_EQ(s->lineStyle, 0xFFFF) << c.name;
  }
}

TEST(DrawLine, TwoHatchedLinesMakeACheckerboard) {
  auto s = cardSurface();
  drawLine(*s, 10, 5, 20, 5, 9, 0xAAAA);
  // The pattern starts afresh at this line's own left end, one pixel further right, so 11, 13 and
  // so on to 19 are lit under the gaps of the line above.
  drawLine(*s, 11, 6, 19, 6, 9, 0xAAAA);
  PixelSet expected = row(5, 10, 20, 2);
  expected.merge(row(6, 11, 19, 2));
  EXPECT_EQ(litPixels(*s), expected);
}

TEST(DrawLine, SetsTheColourAndThePenFractions) {
  auto s = cardSurface();
  // The fractions are moved away from 128 first; otherwise the checks below would pass even if
  // drawLine left them alone.
  s->pen.fractionX = 1;
  s->pen.fractionY = 2;
  drawLine(*s, 1, 1, 3, 3, 6);
  EXPECT_EQ(s->drawColor, 6);
  EXPECT_EQ(s->pen.fractionX, 128);
  EXPECT_EQ(s->pen.fractionY, 128);
  EXPECT_EQ(getPixel(*s, 2, 2), 6);
}

// drawSegment takes its colour and style from the surface and leaves the style turned for the next
// segment. Four pixels rotate 0x8000 left by four to 0x0008. Twelve more steps bring that bit back
// to the top, so x = 12 is the only pixel lit in the second segment.
TEST(DrawSegment, RunsTheStyleOnInLineStyleAndKeepsTheCurrentPoint) {
  auto s = cardSurface();
  s->currentPoint = {50, 50};
  s->drawColor = 3;
  s->lineStyle = 0x8000;
  drawSegment(*s, Point{0, 0}, Point{3, 0});  // four pixels considered
  EXPECT_EQ(s->lineStyle, 0x0008);
  drawSegment(*s, Point{0, 2}, Point{12, 2});  // pixel 12 meets bit 15 again
  EXPECT_EQ(litPixels(*s), (PixelSet{{0, 0}, {12, 2}}));
  EXPECT_EQ(s->currentPoint, (Point{50, 50}));
  EXPECT_EQ(getPixel(*s, 12, 2), 3);
}

// The bottom edge has 11 pixels, an odd number, so the top edge begins on a dark bit and lights x
// = 11, 13 and so on to 19. The right and left edges begin at the even places 22 and 28 and light
// y = 10, 12 and 14. Drawing the edges in another order would shift these sets.
TEST(DrawBox, ThePatternRunsOnFromEdgeToEdge) {
  auto s = cardSurface();
  drawBox(*s, 10, 10, 20, 15, 9, 0xAAAA);
  // Bottom edge pixels 0..10 of the pattern, top 11..21, right 22..27, left 28..33.
  PixelSet expected = row(15, 10, 20, 2);
  expected.merge(row(10, 11, 19, 2));
  expected.merge(column(20, 10, 14, 2));
  expected.merge(column(10, 10, 14, 2));
  EXPECT_EQ(litPixels(*s), expected);
  EXPECT_EQ(s->currentPoint, (Point{20, 15}));
  EXPECT_EQ(s->lineStyle, 0xFFFF);
}

// The left edge at x = -5 is lost altogether. Cutting the box itself to the page would instead
// draw a wall at x = 0 from row 10 to row 20, which the expected set does not have.
TEST(DrawBox, ClipsEachEdgeOnItsOwn) {
  auto s = cardSurface();
  drawBox(*s, -5, 10, 5, 20, 9);
  PixelSet expected = row(10, 0, 5);
  expected.merge(row(20, 0, 5));
  expected.merge(column(5, 10, 20));
  EXPECT_EQ(litPixels(*s), expected);
}

TEST(FillBox, FillsTheBoxCutToThePage) {
  struct FillCase {
    int16_t x1, y1, x2, y2;
    PixelSet filled;
  };
  const std::vector<FillCase> cases = {
      {-10, 0, 10, 349, rectangle(0, 0, 10, 349)},
      {-30, 0, -10, 349, {}},
      {700, 0, 720, 349, {}},
      {0, -20, 639, -1, {}},
      {0, 350, 639, 400, {}},
      {0, 0, 640, 350, rectangle(0, 0, 639, 349)},
      {10, 20, 3, 5, rectangle(3, 5, 10, 20)},
      {9, 7, 9, 7, {{9, 7}}},
  };
  for (const FillCase& c : cases) {
    auto s = cardSurface();
    fillBox(*s, c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_EQ(litPixels(*s), c.filled) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    // This is the second corner as passed, neither sorted nor cut to the page: the box from (10,
    // 20) to (3, 5) leaves the point at (3, 5).
    EXPECT_EQ(s->currentPoint, (Point{c.x2, c.y2}));
    EXPECT_EQ(s->drawColor, 4);
  }
}

// Eight pixels share a byte, so an end inside a byte must spare its neighbours. Here 3 to 12 takes
// the last five pixels of byte 0 and the first five of byte 1. Colours 10 and 5 share no bits, so
// each of the four planes has to change inside that box, two being set and two cleared.
TEST(FillBox, LeavesThePixelsBesideTheEndBytesAlone) {
  auto s = cardSurface();
  fillBox(*s, 0, 0, 639, 2, 10);
  fillBox(*s, 3, 1, 12, 1, 5);
  fillBox(*s, 17, 0, 21, 0, 0);  // inside one byte
  for (int16_t x = 0; x < 24; ++x) {
    EXPECT_EQ(getPixel(*s, x, 1), x >= 3 && x <= 12 ? 5 : 10) << x;
    EXPECT_EQ(getPixel(*s, x, 0), x >= 17 && x <= 21 ? 0 : 10) << x;
    EXPECT_EQ(getPixel(*s, x, 2), 10) << x;
  }
}

TEST(Pixels, LiveInTheFourPlanes) {
  auto s = cardSurface();
  setPixel(*s, 9, 3, 10);  // byte 3 * 80 + 1, bit 6, planes 1 and 3
  const size_t at = 3 * 80 + 1;
  EXPECT_EQ(s->pages[0].planes[0][at], 0x00);
  EXPECT_EQ(s->pages[0].planes[1][at], 0x40);
  EXPECT_EQ(s->pages[0].planes[2][at], 0x00);
  EXPECT_EQ(s->pages[0].planes[3][at], 0x40);
  // 0x41 is bits 6 and 0, the pixels x = 9 and x = 15. Pixel 9 already has planes 1 and 3, so it
  // now reads 10 + 1 = 11, while pixel 15 has plane 0 alone and reads 1.
  s->pages[0].planes[0][at] = 0x41;
  EXPECT_EQ(getPixel(*s, 9, 3), 11);
  EXPECT_EQ(getPixel(*s, 15, 3), 1);
  // Drawing in 0 has to clear bit 6 in every plane but leave bit 0, which belongs to pixel 15.
  setPixel(*s, 9, 3, 0);
  EXPECT_EQ(getPixel(*s, 9, 3), 0);
  EXPECT_EQ(getPixel(*s, 15, 3), 1);
}

TEST(Pixels, OffThePageNothingIsDrawnButThePointMoves) {
  auto s = cardSurface();
  // The first element names Pixel because the list's type is deduced from it; bare braces alone
  // give nothing to deduce from. 640 and 350 are one past the last column and row.
  for (auto [x, y] : {Pixel{700, 10}, {-1, 0}, {0, -1}, {640, 0}, {0, 350}}) {
    setPixel(*s, x, y, 3);
    EXPECT_EQ(s->drawColor, 3);
    EXPECT_EQ(s->currentPoint, (Point{int16_t(x), int16_t(y)}));
    EXPECT_EQ(getPixel(*s, x, y), -1);
  }
  EXPECT_EQ(litPixels(*s), PixelSet{});
  setPixel(*s, 639, 349, 3);
  EXPECT_EQ(getPixel(*s, 639, 349), 3);
}

TEST(Colours, ArgumentsUseTheirLowByteAndAboveFifteenDrawWhite) {
  // The low byte is taken first and the limit applied after: 259 is 0x0103 and gives 3, while -1
  // becomes 255 and then 15. In the other order 259 would give 15.
  const std::vector<std::pair<int16_t, uint8_t>> cases = {
      {0, 0}, {7, 7}, {15, 15}, {16, 15}, {255, 15}, {256, 0}, {259, 3}, {-253, 3}, {-1, 15}};
  for (auto [argument, colour] : cases) EXPECT_EQ(clampColor(argument), colour) << argument;
  auto s = cardSurface();
  setPixel(*s, 5, 5, 20);
  EXPECT_EQ(getPixel(*s, 5, 5), 15);
}

TEST(Colours, MinusOneIsTheForegroundColourForLinesAndBoxes) {
  const std::vector<std::pair<const char*, std::function<void(Surface&)>>> draws = {
      {"line", [](Surface& s) { drawLine(s, 0, 0, 3, 0, -1); }},
      {"box", [](Surface& s) { drawBox(s, 0, 0, 3, 0, -1); }},
      {"fill", [](Surface& s) { fillBox(s, 0, 0, 3, 0, -1); }},
  };
  for (const auto& [name, draw] : draws) {
    auto s = cardSurface();
    setColors(*s, 4);
    setPixel(*s, 100, 100, 3);  // the drawing colour now differs from the foreground
    draw(*s);
    EXPECT_EQ(getPixel(*s, 2, 0), 4) << name;
    EXPECT_EQ(s->drawColor, 4) << name;
  }
  auto s = cardSurface();
  setColors(*s, 4);
  setPixel(*s, 1, 1, -1);  // setPixel has no foreground shorthand: 255 draws in 15
  EXPECT_EQ(getPixel(*s, 1, 1), 15);
}

TEST(Primitives, FailOutsideTheCardMode) {
  const std::vector<std::pair<const char*, std::function<void(Surface&)>>> calls = {
      {"setPixel", [](Surface& s) { setPixel(s, 1, 1, 1); }},
      {"getPixel", [](Surface& s) { getPixel(s, 1, 1); }},
      {"drawLine", [](Surface& s) { drawLine(s, 1, 1, 2, 2, 1); }},
      {"drawBox", [](Surface& s) { drawBox(s, 1, 1, 2, 2, 1); }},
      {"fillBox", [](Surface& s) { fillBox(s, 1, 1, 2, 2, 1); }},
      {"floodFill",
       [](Surface& s) {
         floodFill(s, Point{1, 1}, 1, 2);
       }},
  };
  for (const auto& entry : calls) {
    // A Surface that never went through setCardScreen is not in the card mode. The coordinates and
    // colours are all valid, so the mode is the only reason left for error 5.
    auto s = std::make_unique<Surface>();
    EXPECT_EQ(errorOf([&] { entry.second(*s); }), 5) << entry.first;
  }
}

TEST(FloodFill, FillsInsideTheBorderAndNothingBeyond) {
  auto s = cardSurface();
  drawBox(*s, 10, 10, 40, 30, 4);
  drawLine(*s, 25, 10, 25, 25, 4);  // a wall from the top: the fill goes round under it
  setPixel(*s, 30, 20, 2);          // already the fill colour
  setPixel(*s, 60, 60, 7);          // outside
  // The start lies left of the wall, so the right half can be reached only through rows 26 to 29.
  // The pixel at (30, 20) must not stop the fill, since only the border colour does.
  floodFill(*s, Point{15, 15}, 2, 4);
  for (int16_t y = 0; y < 70; ++y) {
    for (int16_t x = 0; x < 70; ++x) {
      const bool border = ((x == 10 || x == 40) && y >= 10 && y <= 30) ||
                          ((y == 10 || y == 30) && x >= 10 && x <= 40) ||
                          (x == 25 && y >= 10 && y <= 25);
      const bool inside = x > 10 && x < 40 && y > 10 && y < 30 && !border;
      const int expected = border ? 4 : inside ? 2 : (x == 60 && y == 60) ? 7 : 0;
      ASSERT_EQ(getPixel(*s, x, y), expected) << x << "," << y;
    }
  }
}

TEST(FloodFill, WithoutABorderFillsThePageAndOnABorderPixelNothing) {
  auto s = cardSurface();
  // Colour 6 is neither the fill nor the border, so this pixel is painted over like the empty
  // ones.
  setPixel(*s, 300, 200, 6);
  floodFill(*s, Point{0, 0}, 9, 4);
  EXPECT_EQ(litPixels(*s).size(), size_t{PAGE_WIDTH} * PAGE_HEIGHT);
  EXPECT_EQ(getPixel(*s, 639, 349), 9);
  EXPECT_EQ(getPixel(*s, 300, 200), 9);
  // The whole page is now 9, and 9 is the border here, so the start is itself a border pixel and
  // nothing is painted.
  floodFill(*s, Point{5, 5}, 3, 9);
  EXPECT_EQ(getPixel(*s, 5, 5), 9);
}

// The pixels a fill must paint: the four-connected region of non-border pixels around the start,
// found one pixel at a time.
std::vector<std::pair<int16_t, int16_t>> regionAround(const Surface& s, Point start,
                                                      uint8_t border) {
  // The list of pending pixels stands in for recursion, which could go as deep as the region is
  // large, up to 224000 pixels.
  std::vector<std::pair<int16_t, int16_t>> region;
  std::vector<bool> seen(size_t{PAGE_WIDTH} * PAGE_HEIGHT, false);
  std::vector<std::pair<int16_t, int16_t>> todo{{start.x, start.y}};
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    // This test must come before the index is worked out: a negative coordinate would turn into a
    // huge size_t.
    if (x < 0 || x >= PAGE_WIDTH || y < 0 || y >= PAGE_HEIGHT) continue;
    const size_t at = size_t(y) * PAGE_WIDTH + size_t(x);
    // Several neighbours can queue the same pixel, so checking it when it is taken off keeps the
    // region free of duplicates. Pixels that already have the fill colour still belong to the
    // region.
    if (seen[at] || getPixel(s, x, y) == border) continue;
    seen[at] = true;
    region.emplace_back(x, y);
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      todo.emplace_back(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy));
    }
  }
  return region;
}

TEST(FloodFill, PaintsExactlyTheRegionAroundTheStart) {
  // Shapes that cross the 64-pixel words and the page edges, leave narrow gaps and combs, and
  // mix the border with other colours and the fill colour.
  struct Shape {
    const char* name;
    std::function<void(Surface&)> draw;
    Point start;
    uint8_t colour, border;
  };
  const std::vector<Shape> shapes = {
      {"box across words", [](Surface& s) { drawBox(s, 60, 5, 200, 40, 3); }, {100, 20}, 5, 3},
      {"comb",
       [](Surface& s) {
         // All walls stop at row 348, so every corridor opens onto row 349. Those at x = 3, 7, 11
         // and so on start at row 1, which also joins the corridors on either side at the top, and
         // the fill meets itself coming round.
         for (int16_t x = 1; x < 639; x += 2) drawLine(s, x, x % 4 == 1 ? 0 : 1, x, 348, 3);
       },
       {0, 349},
       5,
       3},
      {"diagonal walls",
       [](Surface& s) {
         // Every third wall has the border colour 9 and stops the fill; the others have the fill
         // colour 4 and must be crossed. The later walls run off the right edge of the page.
         for (int16_t k = 0; k < 12; ++k) {
           drawLine(s, static_cast<int16_t>(k * 53), 0, static_cast<int16_t>(k * 53 + 300), 349,
                    k % 3 == 0 ? 9 : 4);
         }
       },
       {320, 175},
       4,
       9},
      {"fill colour inside",
       [](Surface& s) {
         // Only the frame along the page edge is border. The block in the fill colour and the ring
         // around it must both be passed through, although the block looks filled already.
         drawBox(s, 0, 0, 639, 349, 2);
         fillBox(s, 63, 63, 129, 200, 7);
         drawBox(s, 62, 62, 130, 201, 1);
         setPixel(s, 128, 201, 7);
       },
       {300, 300},
       7,
       2},
      {"spiral",
       [](Surface& s) {
         // Each turn ends where the next begins, so the wall is one line with a passage three
         // pixels wide that opens to the outside at the top left. The height b - t shrinks from
         // 329 by 8 a turn, which makes 41 turns.
         int16_t l = 10, t = 10, r = 629, b = 339;
         while (r - l > 8 && b - t > 8) {
           drawLine(s, l, t, r, t, 6);
           drawLine(s, r, t, r, b, 6);
           drawLine(s, r, b, static_cast<int16_t>(l + 4), b, 6);
           drawLine(s, static_cast<int16_t>(l + 4), b, static_cast<int16_t>(l + 4),
                    static_cast<int16_t>(t + 4), 6);
           l = static_cast<int16_t>(l + 4), t = static_cast<int16_t>(t + 4);
           r = static_cast<int16_t>(r - 4), b = static_cast<int16_t>(b - 4);
         }
       },
       {5, 5},
       1,
       6},
      {"scattered dots",
       [](Surface& s) {
         // The fixed seed and the wrapping 32-bit arithmetic give the same dots on every run. The
         // colours go round 0 to 3, so some dots are border, some already have the fill colour and
         // some erase earlier ones.
         uint32_t state = 12345;
         for (int k = 0; k < 40000; ++k) {
           state = state * 1103515245u + 12345u;
           setPixel(s, static_cast<int16_t>((state >> 8) % 640),
                    static_cast<int16_t>((state >> 20) % 350), static_cast<int16_t>(k % 4));
         }
       },
       {0, 0},
       2,
       3},
  };
  for (const Shape& shape : shapes) {
    auto s = cardSurface();
    shape.draw(*s);
    // The region and the copy must both be taken before floodFill runs, as they describe the
    // surface it starts from.
    const auto region = regionAround(*s, shape.start, shape.border);
    auto expected = std::make_unique<Surface>(*s);
    for (const auto& [x, y] : region) setPixel(*expected, x, y, shape.colour);
    floodFill(*s, shape.start, shape.colour, shape.border);
    // Guards the shapes themselves: a start on the border or in a tiny pocket would leave the
    // comparison below with almost nothing to prove.
    EXPECT_GT(region.size(), size_t{100}) << shape.name;
    for (int p = 0; p < PLANE_COUNT; ++p) {
      EXPECT_EQ(s->active().planes[p], expected->active().planes[p])
          << shape.name << " plane " << p;
    }
  }
}

}  // namespace
}  // namespace xmas::test_support
