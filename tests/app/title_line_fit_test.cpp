// The fitting rule as the card maker shows it: the size, the room left and what the font lacks,
// in step with what the title accepts.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/title_screen.h"

namespace xmas {
namespace {

bool titleAccepts(TitleLine line, const std::string& text) {
  CardOptions options;
  (line == TitleLine::Greeting ? options.greeting : options.from) = text;
  try {
    checkTitleLines(options);
    return true;
  } catch (const UsageError&) {
    return false;
  }
}

TEST(TitleLineFit, TheCardsOwnWordsFitAtTheTitlesSize) {
  for (const auto& [line, text] : {std::pair{TitleLine::Greeting, "Merry Christmas"},
                                   std::pair{TitleLine::From, "From Velmontra Labs!"}}) {
    const LineFit fit = fitTitleLine(line, text);
    EXPECT_EQ(fit.size, 6) << text;
    EXPECT_GT(fit.charactersLeft, 0) << text;
    EXPECT_EQ(fit.missing, U"") << text;
  }
}

// The room left is exactly the room the title has: that many more still fit, one more does not.
TEST(TitleLineFit, TheRoomLeftIsWhereTheTitleStopsAccepting) {
  for (const TitleLine line : {TitleLine::Greeting, TitleLine::From}) {
    for (const std::string start : {"", "Love, Ann", "Happy Holidays to all of you!"}) {
      const LineFit fit = fitTitleLine(line, start);
      ASSERT_GE(fit.charactersLeft, 0) << start;
      const std::string full = start + std::string(static_cast<size_t>(fit.charactersLeft), 'W');
      EXPECT_TRUE(titleAccepts(line, full)) << full;
      EXPECT_GE(fitTitleLine(line, full).size, 2) << full;
      EXPECT_EQ(fitTitleLine(line, full).charactersLeft, 0) << full;
      EXPECT_FALSE(titleAccepts(line, full + "W")) << full;
      EXPECT_EQ(fitTitleLine(line, full + "W").size, 0) << full;
      EXPECT_EQ(fitTitleLine(line, full + "W").charactersLeft, -1) << full;
    }
  }
}

TEST(TitleLineFit, LongerWordsAreDrawnSmaller) {
  int last = 7;
  for (size_t length : {10, 20, 30, 40, 50}) {
    const int size = fitTitleLine(TitleLine::Greeting, std::string(length, 'a')).size;
    EXPECT_LE(size, last) << length;
    last = size;
  }
  EXPECT_LT(last, 6);
}

TEST(TitleLineFit, MissingCharactersAreNamedOnceEach) {
  const LineFit fit = fitTitleLine(TitleLine::From, "No\xC3\xABl \xE8\x81\x96 \xE8\x81\x96 \t");
  EXPECT_EQ(fit.missing, U"\u8056\t");
  EXPECT_FALSE(titleAccepts(TitleLine::From, "No\xC3\xABl \xE8\x81\x96"));
  EXPECT_TRUE(titleAccepts(TitleLine::From, "No\xC3\xABl"));
}

}  // namespace
}  // namespace xmas
