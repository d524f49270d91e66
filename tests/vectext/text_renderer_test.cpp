/*
 * Pins down, pixel by pixel, what drawText puts on a surface and what drawing state it leaves
 * behind. Expected sets are built from straight runs or from single glyphs drawn on a page of
 * their own, then shifted, joined and compared with the tested string. The numbers follow from the
 * size: a glyph unit is size/4 pixels and an advance is 16 units, so 24 pixels at size 6.
 */
#include "vectext/text_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "display/primitives.h"
#include "vectext/draw_commands.h"
#include "vectext/glyph_table.h"
#include "vectext_fixture.h"

namespace xmas {
namespace {

using test_support::errorOf;
using test_support::joined;
using test_support::litPixels;
using test_support::PixelSet;
using test_support::shifted;
using test_support::straightRun;

class TextRendererTest : public ::testing::Test {
 protected:
  // What text draws alone on a fresh page.
  static PixelSet drawnAlone(int16_t x, int16_t y, int16_t size, std::string_view text) {
    auto page = test_support::cardSurface();
    drawText(*page, x, y, 15, size, text);
    return litPixels(*page);
  }
  // Must stay declared before s: members initialise in declaration order, and s binds to the
  // surface owned here.
  std::unique_ptr<Surface> owner = test_support::cardSurface();
  Surface& s = *owner;
};

// The first title call: "M" at (147, 143) in colour 8, size 6.
const PixelSet TITLE_M =
    joined({straightRun({147, 143}, {147, 125}), straightRun({147, 125}, {153, 131}),
            straightRun({153, 131}, {156, 134}), straightRun({156, 134}, {162, 128}),
            straightRun({162, 128}, {165, 125}), straightRun({165, 125}, {165, 143})});

TEST_F(TextRendererTest, WorkedExampleOfTheTitleM) {
  drawText(s, 147, 143, 8, 6, "M");
  EXPECT_EQ(litPixels(s), TITLE_M);
  for (const auto& [x, y] : TITLE_M) {
    ASSERT_EQ(getPixel(s, static_cast<int16_t>(x), static_cast<int16_t>(y)), 8) << x << "," << y;
  }
  // The current point ends on the last glyph's origin, not one advance past it; "MM" below
  // therefore stops at 147 + 24 = 171.
  EXPECT_EQ(s.currentPoint, (Point{147, 143}));  // moved back blind
}

TEST_F(TextRendererTest, NextOriginIsOneAdvanceOn) {
  drawText(s, 147, 143, 8, 6, "MM");
  EXPECT_EQ(litPixels(s), joined({TITLE_M, shifted(TITLE_M, 24, 0)}));
  EXPECT_EQ(s.currentPoint, (Point{171, 143}));
}

TEST_F(TextRendererTest, SpaceDrawsNothingButTakesItsAdvance) {
  // B is two advances on: 2 * 16 = 32 pixels at size 4.
  EXPECT_EQ(drawnAlone(0, 100, 4, "A B"),
            joined({drawnAlone(0, 100, 4, "A"), drawnAlone(32, 100, 4, "B")}));
}

TEST_F(TextRendererTest, CodesWithoutGlyphsAdvanceWithoutDrawing) {
  const PixelSet expected = joined({drawnAlone(10, 50, 2, "A"), drawnAlone(26, 50, 2, "B")});
  for (const char code : {'\t', '\x80', '\xff', '\x1f', '\x7f'}) {
    // Going through uint8_t prints '\xff' as 255 even where char is signed.
    EXPECT_EQ(drawnAlone(10, 50, 2, std::string("A") + code + "B"), expected)
        << static_cast<int>(static_cast<uint8_t>(code));
  }
}

TEST_F(TextRendererTest, LowerCaseLIsTheOne) {
  // Compares the data pointers, so the two letters must share one stored string, not merely equal
  // strokes.
  EXPECT_EQ(glyphFor('l')->data(), glyphFor('1')->data());
  EXPECT_EQ(drawnAlone(100, 100, 6, "l"), drawnAlone(100, 100, 6, "1"));
}

TEST_F(TextRendererTest, FullStopPixels) {
  // The dot stands 6 units right of the origin and is 2 units tall: 3 and 1 pixels at size 2, 9
  // and 3 at size 6.
  EXPECT_EQ(drawnAlone(100, 100, 2, "."), (PixelSet{{103, 100}, {103, 99}}));
  EXPECT_EQ(drawnAlone(100, 100, 6, "."), straightRun({109, 100}, {109, 97}));
}

TEST_F(TextRendererTest, QuestionMarkDotIsOnePixelAtSizeTwo) {
  const PixelSet glyph = drawnAlone(100, 100, 2, "?");
  PixelSet baseline;
  for (const auto& p : glyph) {
    if (p.second == 100) baseline.insert(p);
  }
  EXPECT_EQ(baseline, (PixelSet{{103, 100}}));
  EXPECT_FALSE(glyph.contains({103, 99}));
}

TEST_F(TextRendererTest, ColoursUseTheLowEightBitsOfTheirMagnitudeAndNeverFail) {
  struct Case {
    int16_t colour;
    int16_t drawn;
  };
  // The magnitude's low byte is taken first and then capped at 15: 256 leaves 0, -255 leaves 255
  // and so 15, and -32765 leaves 253 and so 15. The magnitude of -32768 does not fit int16_t, yet
  // must still give 0.
  for (const auto& [colour, drawn] :
       {Case{4, 4}, Case{20, 15}, Case{256, 0}, Case{-4, 4}, Case{-1, 1}, Case{-255, 15},
        Case{-256, 0}, Case{10240, 0}, Case{-32765, 15}, Case{-32768, 0}}) {
    // Repainting in 7 lets a dot drawn in colour 0 be told from the background.
    fillBox(s, 0, 0, 639, 349, 7);
    drawText(s, 100, 100, colour, 6, ".");
    EXPECT_EQ(getPixel(s, 109, 100), drawn) << colour;
    EXPECT_EQ(s.drawColor, drawn) << colour;
  }
}

TEST_F(TextRendererTest, BadSizesFailBeforeAnyGlyph) {
  for (const int16_t size : {0, 256, -4}) {
    // Reset on each pass, so that a 4 found afterwards was set by this call.
    s.drawColor = 15;
    EXPECT_EQ(errorOf([&] { drawText(s, 100, 100, 4, size, "MMM"); }),
              ErrorCode::IllegalFunctionCall)
        << size;
    EXPECT_EQ(s.drawColor, 4) << size;  // the prefix's colour came first
  }
  EXPECT_EQ(litPixels(s), PixelSet{});
}

TEST_F(TextRendererTest, EmptyTextSetsColourAndScaleOnly) {
  placeCurrentPoint(s, Point{200, 100});
  drawText(s, 10, 10, 4, 6, "");
  EXPECT_EQ(litPixels(s), PixelSet{});
  EXPECT_EQ(s.drawColor, 4);
  EXPECT_EQ(s.pen.scale, 4);
  // The origin (10, 10) goes unused, since there is no glyph to move to.
  EXPECT_EQ(s.currentPoint, (Point{200, 100}));
}

TEST_F(TextRendererTest, RightEdgeClipsAndTheCallCompletes) {
  drawText(s, 630, 143, 15, 6, "MMMM");
  PixelSet expected;
  // One clipped M is enough: it spans 630 to 648, and the next would start at 654, past the last
  // column.
  for (const auto& p : shifted(TITLE_M, 630 - 147, 0)) {
    if (p.first <= 639) expected.insert(p);
  }
  EXPECT_EQ(litPixels(s), expected);
  // Clipping does not stop the advance: 630 + 3 * 24 = 702.
  EXPECT_EQ(s.currentPoint, (Point{702, 143}));  // where the last, unseen glyph ended
}

TEST_F(TextRendererTest, OriginsKeepTheirColour) {
  fillBox(s, 0, 0, 639, 349, 7);
  setPixel(s, 100, 100, 2);
  drawText(s, 100, 100, 4, 6, "1");
  // The blind move to the origin must not plot it, and this glyph has no stroke through that
  // point.
  EXPECT_EQ(getPixel(s, 100, 100), 2);
  EXPECT_EQ(getPixel(s, 106, 100), 4);  // the foot of the 1 was drawn
}

TEST_F(TextRendererTest, LaterCommandsDrawAtScaleFourInTheTextColour) {
  drawText(s, 100, 100, 4, 6, ".");
  // One unit at scale 4 is one pixel, so the run lights 100 and 101 only, although the text was
  // size 6.
  drawCommands(s, "r");
  EXPECT_EQ(getPixel(s, 100, 100), 4);
  EXPECT_EQ(getPixel(s, 101, 100), 4);
  EXPECT_EQ(getPixel(s, 102, 100), 0);
  EXPECT_EQ(s.currentPoint, (Point{101, 100}));
}

}  // namespace
}  // namespace xmas
