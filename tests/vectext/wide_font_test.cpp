// The font beyond ASCII: every glyph string runs through the draw-command interpreter inside
// its cell, accented letters differ from their bases, look-alike letters share strokes and
// distinct letters do not.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "vectext/glyph_table.h"
#include "vectext/text_renderer.h"
#include "vectext_fixture.h"

namespace xmas {
namespace {

test_support::PixelSet wordsAt(int16_t size, std::u32string_view words) {
  auto page = test_support::cardSurface();
  drawWords(*page, 100, 100, 15, size, words);
  return test_support::litPixels(*page);
}

// The cell of the wider font in units from the origin: accents may rise 5 units over the
// capitals, an em dash reaches into the gaps on both sides to meet its neighbours.
TEST(WideFont, EveryGlyphRunsAndStaysInsideItsCell) {
  const std::u32string blank = U"\u00A0\u00AD";
  for (const char32_t c : charactersBeyondAscii()) {
    const std::string name = encodeUtf8(c);
    for (const int16_t size : {2, 4, 6}) {
      test_support::PixelSet lit;
      ASSERT_EQ(test_support::errorOf([&] { lit = wordsAt(size, std::u32string(1, c)); }),
                std::nullopt)
          << name;
      if (size != 4) continue;
      EXPECT_EQ(lit.empty(), blank.find(c) != std::u32string::npos) << name;
      for (const auto& [x, y] : lit) {
        ASSERT_TRUE(x >= 99 && x <= 115 && y >= 83 && y <= 104)
            << name << " lights " << x << "," << y;
      }
    }
  }
}

TEST(WideFont, CoversTheBlocksThePeopleWriteIn) {
  std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x0400, 0x045F}, {0x0490, 0x0491}};
  for (const auto& [first, last] : ranges)
    for (char32_t c = first; c <= last; ++c) EXPECT_TRUE(glyphForCharacter(c)) << encodeUtf8(c);
  for (char32_t c = 0x0386; c <= 0x03CE; ++c) {
    const bool unassigned = c == 0x038B || c == 0x038D || c == 0x03A2;
    EXPECT_EQ(glyphForCharacter(c).has_value(), !unassigned) << encodeUtf8(c);
  }
  for (const char32_t c : std::u32string(U"‘’“”–—…€•♥★❄"))
    EXPECT_TRUE(glyphForCharacter(c)) << encodeUtf8(c);
  for (const char32_t c : std::u32string(U"\u8056\u0180\u03CF\u0460\U0001F384\u0301\uFFFD"))
    EXPECT_FALSE(glyphForCharacter(c)) << encodeUtf8(c);
}

TEST(WideFont, AsciiIsTheOriginalTable) {
  for (char32_t c = 32; c <= 126; ++c)
    EXPECT_EQ(glyphForCharacter(c)->data(), glyphFor(static_cast<uint8_t>(c))->data());
  EXPECT_FALSE(glyphFor(0xEB).has_value());  // the byte-wise font keeps its 95 entries
}

// Every precomposed letter differs from its base letter, at every size the card uses.
TEST(WideFont, AccentedLettersDifferFromTheirBase) {
  const std::u32string pairs[] = {
      U"ëe", U"ÄA", U"ßs", U"ŁL", U"łl", U"őö", U"ůu", U"ŠS", U"ąa", U"ęe", U"ĮI",
      U"ģg", U"ķk", U"ĶK", U"ďd", U"ľl", U"ťt", U"çc", U"şs", U"ñn", U"ÿy", U"άα",
      U"ΐϊ", U"ϊι", U"ΌΟ", U"йи", U"ёе", U"ЇІ", U"ўу", U"ќк", U"ѐе", U"ґг", U"Ґг",
  };
  for (const std::u32string& pair : pairs) {
    for (const int16_t size : {2, 4, 6}) {
      EXPECT_NE(wordsAt(size, pair.substr(0, 1)), wordsAt(size, pair.substr(1, 1)))
          << encodeUtf8(pair) << " at size " << size;
    }
  }
}

TEST(WideFont, DistinctLettersDifferAndLookAlikesShare) {
  const std::u32string distinct[] = {U"ЩШ", U"жз", U"★♥", U"ИN", U"ЯR", U"ЭЄ", U"шщ", U"ъь",
                                     U"ΣΕ", U"ΓF", U"ΛΔ", U"πп", U"ηn", U"υu", U"ЧУ", U"ðо"};
  for (const std::u32string& pair : distinct) {
    EXPECT_NE(wordsAt(4, pair.substr(0, 1)), wordsAt(4, pair.substr(1, 1))) << encodeUtf8(pair);
  }
  const std::u32string same[] = {U"АA",
                                 U"ΑA",
                                 U"оo",
                                 U"Ρ"
                                 U"P",
                                 U"хx",
                                 U"ГΓ",
                                 U"μµ"};
  for (const std::u32string& pair : same) {
    EXPECT_EQ(glyphForCharacter(pair[0]), glyphForCharacter(pair[1])) << encodeUtf8(pair);
  }
}

// Two characters draw the same only when the font says they are one shape: a look-alike that
// shares the Latin letter's strokes, Đ drawn as Ð. At sizes 4 and 2 every other pair differs.
TEST(WideFont, OnlyCharactersOfOneShapeDrawAlike) {
  std::u32string all;
  for (char32_t c = 33; c <= 126; ++c) all += c;
  for (const char32_t c : charactersBeyondAscii()) all += c;
  for (const int16_t size : {4, 2}) {
    std::map<test_support::PixelSet, std::u32string> drawnBy;
    for (const char32_t c : all) drawnBy[wordsAt(size, std::u32string(1, c))] += c;
    for (const auto& [pixels, characters] : drawnBy) {
      if (characters.size() < 2 || pixels.empty()) continue;
      for (const char32_t c : characters.substr(1)) {
        const bool sameStrokes = glyphForCharacter(c) == glyphForCharacter(characters[0]);
        EXPECT_TRUE(sameStrokes || characters == U"\u00D0\u0110")
            << encodeUtf8(characters) << " draw alike at size " << size;
      }
    }
  }
}

struct InkCase {
  std::u32string words;
  int left, top, right, bottom;  // the lit pixels at size 4, one unit each, from the origin
};

// From the strokes as drawn: "Noël" ends on the stem of l (x 4..8 in its cell); an accent's
// lower edge stands 3 units over the letter, so the dots of ë are 4 over the lower-case body
// (y -12), those of Ä at -16 and the 2-unit ring of Å from -15 to -17; ą's ogonek hooks out
// to x 14 on the descender line.
TEST(WideFont, InkOfWordsAsDrawn) {
  const InkCase cases[] = {
      {U"Noël", 0, -12, 3 * 16 + 8, 0},
      {U"ë", 0, -12, 12, 0},
      {U"Å", 0, -17, 12, 0},
      {U"Ä", 0, -16, 12, 0},
      {U"ą", 0, -8, 14, 4},
      {U"Щ", 0, -12, 12, 3},
      {U"★", 0, -12, 12, 0},
      {U"—", -1, -6, 15, -6},
      {U"Ж", 0, -12, 12, 0},
      {U"ж ж", 0, -8, 2 * 16 + 12, 0},
  };
  for (const InkCase& c : cases) {
    const test_support::PixelSet lit = wordsAt(4, c.words);
    ASSERT_FALSE(lit.empty());
    int left = 1000, top = 1000, right = -1000, bottom = -1000;
    for (const auto& [x, y] : lit) {
      left = std::min(left, x - 100), right = std::max(right, x - 100);
      top = std::min(top, y - 100), bottom = std::max(bottom, y - 100);
    }
    EXPECT_EQ(left, c.left) << encodeUtf8(c.words);
    EXPECT_EQ(top, c.top) << encodeUtf8(c.words);
    EXPECT_EQ(right, c.right) << encodeUtf8(c.words);
    EXPECT_EQ(bottom, c.bottom) << encodeUtf8(c.words);
  }
}

}  // namespace
}  // namespace xmas
