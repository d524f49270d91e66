// Every glyph at the card's three sizes, kept inside its cell; with XMAS_SPECIMEN=path.png the
// sheet is also written out for a person to read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/png_file.h"
#include "machine/page_pixels.h"
#include "vectext/glyph_table.h"
#include "vectext/text_renderer.h"
#include "vectext_fixture.h"

namespace xmas {
namespace {

// The cell of the glyph grid: x 0..14 units (the tail of "q" is the widest), y -12..+4 units
// (cap height up, descenders down), from the origin on the baseline.
TEST(GlyphCells, EveryGlyphStaysInsideItsCellAndOnlySpaceIsBlank) {
  for (int code = FIRST_GLYPH_CODE; code <= LAST_GLYPH_CODE; ++code) {
    auto page = testing::cardSurface();
    drawText(*page, 100, 100, 15, 4, std::string(1, static_cast<char>(code)));
    const testing::PixelSet lit = testing::litPixels(*page);
    EXPECT_EQ(lit.empty(), code == ' ') << code;
    for (const auto& [x, y] : lit) {
      ASSERT_TRUE(x >= 100 && x <= 114 && y >= 88 && y <= 104)
          << "code " << code << " lights " << x << "," << y;
    }
  }
}

std::string allGlyphs() {
  std::string text;
  for (int code = FIRST_GLYPH_CODE; code <= LAST_GLYPH_CODE; ++code) {
    text += static_cast<char>(code);
  }
  return text;
}

// Lines of at most perLine characters, one colour per line, starting at baseline y.
int16_t drawSection(Surface& surface, int16_t y, int16_t size, std::size_t perLine,
                    const std::vector<int16_t>& colours) {
  const std::string text = allGlyphs();
  const int16_t lineHeight = static_cast<int16_t>(size * 5);
  for (std::size_t start = 0, line = 0; start < text.size(); start += perLine, ++line) {
    drawText(surface, 8, y, colours[line % colours.size()], size, text.substr(start, perLine));
    y = static_cast<int16_t>(y + lineHeight);
  }
  return y;
}

TEST(SpecimenSheet, AllCharactersAtSizesTwoFourAndSix) {
  auto page = testing::cardSurface();
  Surface& s = *page;
  int16_t y = 16;
  y = drawSection(s, y, 2, 78, {15, 11});
  y = static_cast<int16_t>(y + 10);
  y = drawSection(s, y, 4, 39, {14, 10, 12});
  y = static_cast<int16_t>(y + 14);
  y = drawSection(s, y, 6, 26, {15, 9, 14, 13});
  y = static_cast<int16_t>(y + 10);
  drawText(s, 8, y, 12, 6, "Merry Christmas");
  drawText(s, 8, static_cast<int16_t>(y + 30), 7, 2, "Please wait while the program loads...");
  drawText(s, 8, static_cast<int16_t>(y + 46), 2, 2, "STOP MUSIC  RESUME MUSIC  EXIT PROGRAM");
  ASSERT_LE(y + 46, PAGE_HEIGHT - 4);  // the sheet fits the page

  const char* path = std::getenv("XMAS_SPECIMEN");
  if (path == nullptr) GTEST_SKIP() << "set XMAS_SPECIMEN=path.png to write the sheet";
  DisplayView view;
  for (int plane = 0; plane < PLANE_COUNT; ++plane)
    view.planes[plane] = s.active().planes[plane].data();
  view.palette = s.palette.data();
  std::vector<uint8_t> rgb(PAGE_WIDTH * PAGE_HEIGHT * 3);
  pageToRgb(view, rgb.data());
  writePngRgb(path, PAGE_WIDTH, PAGE_HEIGHT, rgb);
}

}  // namespace
}  // namespace xmas
