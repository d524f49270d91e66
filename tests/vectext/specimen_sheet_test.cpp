// Every glyph at the card's three sizes, kept inside its cell; with XMAS_SPECIMEN=path.png the
// sheet is also written out for a person to read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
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
    auto page = test_support::cardSurface();
    drawText(*page, 100, 100, 15, 4, std::string(1, static_cast<char>(code)));
    const test_support::PixelSet lit = test_support::litPixels(*page);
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

std::u32string wordsBeyondAscii(std::size_t from, std::size_t count) {
  const std::vector<char32_t>& all = charactersBeyondAscii();
  std::u32string words;
  for (std::size_t i = from; i < all.size() && i < from + count; ++i) words += all[i];
  return words;
}

// The characters beyond ASCII from `from` on, as many as fit a page: lines at sizes 2, 4 and 6.
int16_t drawWideSection(Surface& surface, int16_t y, int16_t size, std::size_t from,
                        std::size_t count, std::size_t perLine,
                        const std::vector<int16_t>& colours) {
  const int16_t lineHeight = static_cast<int16_t>(size * 6);
  for (std::size_t start = from, line = 0; start < from + count; start += perLine, ++line) {
    const std::u32string words = wordsBeyondAscii(start, std::min(perLine, from + count - start));
    if (words.empty()) break;
    drawWords(surface, 8, y, colours[line % colours.size()], size, words);
    y = static_cast<int16_t>(y + lineHeight);
  }
  return y;
}

void appendPage(const Surface& s, std::vector<uint8_t>& rgb) {
  DisplayView view;
  for (int plane = 0; plane < PLANE_COUNT; ++plane)
    view.planes[plane] = s.active().planes[plane].data();
  view.palette = s.palette.data();
  std::vector<uint8_t> page(PAGE_WIDTH * PAGE_HEIGHT * 3);
  pageToRgb(view, page.data());
  rgb.insert(rgb.end(), page.begin(), page.end());
}

// A page per group of characters: each group at size 2, then 4, then 6.
constexpr std::size_t GROUP = 78;

TEST(SpecimenSheet, AllCharactersAtSizesTwoFourAndSix) {
  std::vector<std::unique_ptr<Surface>> pages;
  pages.push_back(test_support::cardSurface());
  Surface& s = *pages.back();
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

  const std::size_t wide = charactersBeyondAscii().size();
  for (std::size_t from = 0; from < wide; from += GROUP) {
    pages.push_back(test_support::cardSurface());
    Surface& p = *pages.back();
    int16_t at = 24;
    at = drawWideSection(p, at, 2, from, GROUP, 78, {15, 11});
    at = static_cast<int16_t>(at + 16);
    at = drawWideSection(p, at, 4, from, GROUP, 39, {14, 10});
    at = static_cast<int16_t>(at + 18);
    at = drawWideSection(p, at, 6, from, GROUP, 26, {15, 9, 13});
    ASSERT_LE(at - 36, PAGE_HEIGHT - 8);  // each group fits its page
  }

  std::vector<uint8_t> rgb;
  for (const auto& page : pages) appendPage(*page, rgb);
  const int height = static_cast<int>(PAGE_HEIGHT * pages.size());
  if (const char* path = std::getenv("XMAS_SPECIMEN")) {
    writePngRgb(path, PAGE_WIDTH, height, rgb);
    return;
  }
  // The README shows the sheet: it stays the one the font draws now, pixel for pixel (the
  // file's bytes may differ with the PNG encoder).
  const RgbImage shown = readPng(XMAS_SOURCE_DIR "/docs/specimen.png");
  const std::string stale =
      "docs/specimen.png is not the sheet the font draws now: regenerate it with "
      "XMAS_SPECIMEN=docs/specimen.png build/tests/test_vectext "
      "--gtest_filter='SpecimenSheet*'";
  ASSERT_EQ(shown.width, PAGE_WIDTH) << stale;
  ASSERT_EQ(shown.height, height) << stale;
  EXPECT_TRUE(shown.rgb == rgb) << stale;
}

}  // namespace
}  // namespace xmas
