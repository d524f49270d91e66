#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "text/composition.h"

namespace xmas {
namespace {

struct WellFormed {
  std::string bytes;
  std::u32string characters;
};

TEST(Utf8, DecodesEachLengthAndEncodesBack) {
  const WellFormed cases[] = {
      {"", U""},
      {"Noel", U"Noel"},
      {"No\xC3\xABl", U"No\u00EBl"},                            // two bytes
      {"\xE2\x99\xA5", U"\u2665"},                              // three: ♥
      {"\xE8\x81\x96", U"\u8056"},                              // 聖
      {"\xF0\x9F\x8E\x84", U"\U0001F384"},                      // four: 🎄
      {"\xC2\x80\xDF\xBF\xEF\xBF\xBF", U"\u0080\u07FF\uFFFF"},  // the edges of each length
  };
  for (const WellFormed& c : cases) {
    EXPECT_EQ(decodeUtf8(c.bytes), c.characters) << c.bytes;
    EXPECT_EQ(encodeUtf8(c.characters), c.bytes);
  }
}

TEST(Utf8, RefusesEveryIllFormedSequence) {
  const std::string cases[] = {
      "\x80",              // a continuation byte alone
      "Fr\xF6h",           // Latin-1, not UTF-8
      "\xC3",              // cut short
      "\xE2\x99",          // cut short
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
      "a\xC3(b",  // a lead byte followed by no continuation
  };
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(decodeUtf8(bytes).has_value()) << testing::PrintToString(bytes);
  }
  // Read leniently, each bad byte is one replacement character and the reading goes on.
  EXPECT_EQ(decodeUtf8Lenient("a\xC3(b"), U"a\uFFFD(b");
  EXPECT_EQ(decodeUtf8Lenient("\xE2\x99"), U"\uFFFD\uFFFD");
}

TEST(Utf8, SingleCodePointIsOneWholeCharacter) {
  EXPECT_EQ(singleCodePoint("\xC3\xAB"), U'\u00EB');
  EXPECT_EQ(singleCodePoint("x"), U'x');
  EXPECT_FALSE(singleCodePoint("").has_value());
  EXPECT_FALSE(singleCodePoint("ab").has_value());
  EXPECT_FALSE(singleCodePoint("\xC3").has_value());
}

struct ComposeCase {
  std::u32string typed, composed;
};

TEST(Composition, JoinsBaseAndMarksAsNfcDoes) {
  const ComposeCase cases[] = {
      {U"Noe\u0308l", U"No\u00EBl"},         // e + diaeresis
      {U"No\u00EBl", U"No\u00EBl"},          // already composed
      {U"S\u030Cc\u030C", U"\u0160\u010D"},  // caron on a capital and a small letter
      {U"\u03B9\u0308\u0301", U"\u0390"},    // ΐ through ϊ
      {U"\u0418\u0306", U"\u0419"},          // Й
      {U"a\u0328\u0301", U"\u0105\u0301"},   // ą, then no ą́ to join
      {U"a\u0301\u0328", U"\u0105\u0301"},   // the marks put in canonical order first
      {U"e\u0301\u0301", U"\u00E9\u0301"},   // the second acute stays a mark
      {U"\u0301e", U"\u0301e"},              // a mark before any letter stays
      {U"x\u0308", U"x\u0308"},              // no ẍ in the table
      {U"\u8056", U"\u8056"},
  };
  for (const ComposeCase& c : cases) {
    EXPECT_EQ(composeCanonical(c.typed), c.composed) << encodeUtf8(c.typed);
  }
}

TEST(Composition, DecomposesTheLettersItComposes) {
  EXPECT_EQ(decompositionOf(U'\u00EB')->base, U'e');
  EXPECT_EQ(decompositionOf(U'\u00EB')->mark, U'\u0308');
  EXPECT_EQ(decompositionOf(U'\u0390')->base, U'\u03CA');
  EXPECT_FALSE(decompositionOf(U'e').has_value());
  EXPECT_FALSE(decompositionOf(U'\u00F8').has_value());  // ø has no canonical parts
}

}  // namespace
}  // namespace xmas
