// The card's own words on the title: the default lines stay as they were, another text stands
// where its line stood, and a text that cannot be drawn is refused before the card starts.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "card_runner.h"

namespace xmas::e2e {
namespace {

// FNV-1a over the palette indices of the default title with "Ready ...", taken before the
// title's lines could be replaced, and looked at.
constexpr uint64_t DEFAULT_TITLE_HASH = 0x158607ea5e2656c5ull;

uint64_t hashOf(const std::vector<uint8_t>& indices) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const uint8_t v : indices) h = (h ^ v) * 0x100000001b3ull;
  return h;
}

std::vector<uint8_t> title(const std::string& name, const std::vector<std::string>& words) {
  std::vector<std::string> options = {"--shot", "0.3=title.png"};
  options.insert(options.end(), words.begin(), words.end());
  const CardRun run = runCard(name, "", 0.4, options);
  EXPECT_EQ(run.status, 0);
  return run.shot("title.png");
}

std::string stderrOf(const CardRun& run) {
  std::ifstream in(run.dir / "stderr.txt");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Greeting, TheDefaultTitleIsPixelForPixelAsPinned) {
  EXPECT_EQ(hashOf(title("title-default", {})), DEFAULT_TITLE_HASH);
  // The default words given as the card's own land exactly where they stood.
  EXPECT_EQ(hashOf(title("title-same-words",
                         {"--greeting", "Merry Christmas", "--from", "From Velmontra Labs!"})),
            DEFAULT_TITLE_HASH);
}

// Inside the panel's inner bevel, between the first line's shadow and the waiting line.
constexpr int INSIDE_LEFT = 71, INSIDE_RIGHT = 571, SECOND_LINE_TOP = 150, SECOND_LINE_BOTTOM = 208;
constexpr uint8_t FACE = 3;  // the second line's lit face

struct FromCase {
  std::string name;
  std::string from;
  int faceRows;  // rows the face covers: 3 x the size for capitals, more with descenders
};

class FromLine : public testing::TestWithParam<FromCase> {};

TEST_P(FromLine, ChangesOnlyTheSecondLineInsideThePanel) {
  const FromCase& c = GetParam();
  const std::vector<uint8_t> base = title("from-base-" + c.name, {});
  const std::vector<uint8_t> shot = title("from-" + c.name, {"--from", c.from});
  int changed = 0, top = 350, bottom = -1;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (at(shot, x, y) != at(base, x, y)) {
        ++changed;
        ASSERT_TRUE(x >= INSIDE_LEFT && x <= INSIDE_RIGHT && y >= SECOND_LINE_TOP &&
                    y <= SECOND_LINE_BOTTOM)
            << "changed at " << x << "," << y;
      }
      if (at(shot, x, y) == FACE) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_GT(changed, 500);
  EXPECT_EQ(bottom - top + 1, c.faceRows);
}

// Capitals span 12 grid units, 3 x the size in pixels plus the pen's end row: "ANN" is drawn at
// size 6; 49 characters fit only at size 2, where the comma's tail adds one row below.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromLine,
    testing::Values(FromCase{"short", "ANN", 19},
                    // The ring over the capital rises 8 pixels over the cap height: 4 empty rows
                    // and the ring's own 4, at 1.5 pixels a unit truncated move by move.
                    FromCase{"accented", "\xC3\x85NN", 27},
                    FromCase{"long", "WITH LOVE FROM ALL OF US AT NUMBER 42, ELM STREET", 8}),
    [](const testing::TestParamInfo<FromCase>& info) { return info.param.name; });

struct RefusedCase {
  std::string name;
  std::vector<std::string> options;
  std::string message;
};

class RefusedText : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedText, IsAUsageError) {
  const RefusedCase& c = GetParam();
  const CardRun run = runCard("refused-" + c.name, "", 0.4, c.options);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(stderrOf(run).find(c.message), std::string::npos) << stderrOf(run);
}

// At size 2 a character takes 8 pixels and the face starts 4 pixels left of the shadow; the
// second line's centre, x 324, leaves room for 60 between the inner bevels.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    testing::Values(
        RefusedCase{"tooLong", {"--from", std::string(61, 'x')}, "at most 60 fit"},
        RefusedCase{"chinese",
                    {"--greeting", "\xE8\x81\x96\xE8\xAA\x95\xE5\xBF\xAB\xE6\xA8\x82"},
                    "no \"\xE8\x81\x96\""},  // 聖誕快樂 refused at its first character
        RefusedCase{"latin1Bytes", {"--from", "Fr\xF6hliche"}, "not valid UTF-8"},
        RefusedCase{"titleSecondsTooLong", {"--title-seconds", "61"}, "--title-seconds"},
        RefusedCase{"titleSecondsNegative", {"--title-seconds", "-1"}, "--title-seconds"},
        RefusedCase{"tab", {"--greeting", "a\tb"}, "no character 9"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Every pixel of the panel between the first line's shadow and the waiting line is the
// panel's grey: no second line at all.
TEST(Greeting, AloneLeavesTheSecondLineEmpty) {
  const std::vector<uint8_t> shot = title("greeting-alone", {"--greeting", "Happy Holidays!"});
  for (int y = SECOND_LINE_TOP; y <= SECOND_LINE_BOTTOM; ++y)
    for (int x = INSIDE_LEFT; x <= INSIDE_RIGHT; ++x)
      ASSERT_EQ(at(shot, x, y), 7) << "ink at " << x << "," << y;
  // A credit alone keeps the card's own first line.
  const std::vector<uint8_t> base = title("greeting-base", {});
  const std::vector<uint8_t> from = title("from-alone", {"--from", "Love, Ann"});
  for (int y = 100; y < SECOND_LINE_TOP; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(from, x, y), at(base, x, y)) << x << "," << y;
}

// The phone keyboard's heart, with or without the selector that asks for its emoji look,
// draws as the font's heart on the title; a selector anywhere else changes nothing.
TEST(Greeting, TheEmojiHeartIsTheFontsHeart) {
  const std::vector<uint8_t> heart = title("heart", {"--from", "Love \xE2\x99\xA5 Ann"});
  EXPECT_NE(heart, title("heart-none", {"--from", "Love Ann"}));
  for (const auto& [name, from] :
       {std::pair<std::string, std::string>{"heavy", "Love \xE2\x9D\xA4 Ann"},
        {"heavy-selector", "Love \xE2\x9D\xA4\xEF\xB8\x8F Ann"},
        {"heart-text-selector", "Love \xE2\x99\xA5\xEF\xB8\x8E Ann"},
        {"selector-in-words", "Lo\xEF\xB8\x80ve \xE2\x99\xA5 A\xF3\xA0\x84\x80nn"}})
    EXPECT_EQ(title("heart-" + name, {"--from", from}), heart) << name;
}

struct HoldCase {
  std::string name;
  std::vector<std::string> options;
  double firstPassFrom, firstPassTo;
};

class TitleHold : public testing::TestWithParam<HoldCase> {};

// The first snow pass shows when the title has gone: the card's own words let it go at once
// after "Ready ...", the sender's words are held 5 s from when they are drawn.
TEST_P(TitleHold, TheFirstSnowPassComesWhenTheTitleGoes) {
  const HoldCase& c = GetParam();
  const CardRun run = runCard("hold-" + c.name, "", 13, c.options);
  ASSERT_EQ(run.status, 0);
  const auto passes = run.times("pass 1");
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_GE(passes[0], c.firstPassFrom);
  EXPECT_LE(passes[0], c.firstPassTo);
}

const std::vector<std::string> HOLIDAY_WORDS = {"--greeting", "Happy Holidays!", "--from",
                                                "Love, Ann and Tom"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TitleHold,
    testing::Values(HoldCase{"default", {}, 0.5, 0.6},
                    HoldCase{"titleSecondsZero", {"--title-seconds", "0"}, 0.5, 0.6},
                    HoldCase{"words", HOLIDAY_WORDS, 5.0, 12.0},
                    HoldCase{"wordsZero", with(HOLIDAY_WORDS, {"--title-seconds", "0"}), 0.5, 0.6},
                    HoldCase{"wordsTen", with(HOLIDAY_WORDS, {"--title-seconds", "10"}), 10.0,
                             10.2},
                    HoldCase{"defaultHeld", {"--title-seconds", "3"}, 3.0, 3.2}),
    [](const testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

// At 4.8 s the title with the sender's words is still the whole screen, as it stood at 1 s.
TEST(TitleHold, TheWordsAreStillThereAtFourPointEight) {
  const CardRun run = runCard(
      "hold-shot", "", 5.5,
      with(HOLIDAY_WORDS, {"--shot", "1.0=a.png", "--shot", "4.8=b.png", "--shot", "5.4=c.png"}));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.shot("a.png"), run.shot("b.png"));
  EXPECT_NE(run.shot("b.png"), run.shot("c.png"));  // then the picture and the snow
  EXPECT_EQ(at(run.shot("b.png"), 100, 120), 7);    // the panel's grey
}

struct EndedHoldCase {
  std::string name;
  std::string script;
};

class EndedHold : public testing::TestWithParam<EndedHoldCase> {};

// A key or a click at 2 s ends the hold there; it does not open the menu as well.
TEST_P(EndedHold, EndsTheHoldWithoutOpeningTheMenu) {
  const EndedHoldCase& c = GetParam();
  const CardRun run = runCard("ended-" + c.name, c.script, 4, HOLIDAY_WORDS);
  ASSERT_EQ(run.status, 0);
  const auto passes = run.times("pass 1");
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_GE(passes[0], 2.0);
  EXPECT_LE(passes[0], 2.2);
  EXPECT_TRUE(run.times("menu").empty()) << run.trace;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndedHold,
    testing::Values(EndedHoldCase{"key", "2.0 key a\n"}, EndedHoldCase{"enter", "2.0 key enter\n"},
                    EndedHoldCase{"click", "2.0 click 320 300\n"},
                    EndedHoldCase{"rightButton", "2.0 down right\n2.1 up right\n"}),
    [](const testing::TestParamInfo<EndedHoldCase>& info) { return info.param.name; });

struct LanguageCase {
  std::string name;
  std::string words;      // UTF-8
  std::string neighbour;  // the same with one letter changed for a neighbour
};

class Language : public testing::TestWithParam<LanguageCase> {};

// The words draw on the title, in their own letters: unlike the default title, and unlike the
// same words with one letter changed for its nearest neighbour.
TEST_P(Language, DrawsItsOwnLetters) {
  const LanguageCase& c = GetParam();
  const std::vector<uint8_t> base = title("lang-base-" + c.name, {});
  const std::vector<uint8_t> words = title("lang-" + c.name, {"--greeting", c.words});
  const std::vector<uint8_t> near = title("lang-near-" + c.name, {"--greeting", c.neighbour});
  EXPECT_NE(words, base);
  EXPECT_NE(words, near);
  int inkInPanel = 0;
  for (int y = 106; y < SECOND_LINE_TOP; ++y)
    for (int x = INSIDE_LEFT; x <= INSIDE_RIGHT; ++x) inkInPanel += at(words, x, y) == 14;
  EXPECT_GT(inkInPanel, 150);  // the yellow face of the letters
}

INSTANTIATE_TEST_SUITE_P(
    Words, Language,
    testing::Values(
        LanguageCase{"french", "Joyeux No\xC3\xABl", "Joyeux Noel"},
        LanguageCase{"german", "Fr\xC3\xB6hliche Weihnachten", "Frohliche Weihnachten"},
        LanguageCase{"spanish",
                     "\xC2\xA1"
                     "Feliz Navidad!",
                     "!Feliz Navidad!"},
        LanguageCase{"polish", "Weso\xC5\x82ych \xC5\x9Awi\xC4\x85t",
                     "Weso\xC5\x82ych \xC5\x9Awiat"},
        LanguageCase{"danish",
                     "Gl\xC3\xA6"
                     "delig jul",
                     "Glaedelig jul"},
        LanguageCase{"croatian", "Sretan Bo\xC5\xBEi\xC4\x87", "Sretan Bo\xC5\xBEic"},
        LanguageCase{"latvian", "Priec\xC4\xABgus Ziemassv\xC4\x93tkus",
                     "Priec\xC4\xABgus Ziemassvetkus"},
        LanguageCase{"greek",
                     "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAC \xCE\xA7\xCF\x81\xCE\xB9\xCF\x83\xCF\x84"
                     "\xCE\xBF\xCF\x8D\xCE\xB3\xCE\xB5\xCE\xBD\xCE\xBD\xCE\xB1",
                     "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB1 \xCE\xA7\xCF\x81\xCE\xB9\xCF\x83\xCF\x84"
                     "\xCE\xBF\xCF\x8D\xCE\xB3\xCE\xB5\xCE\xBD\xCE\xBD\xCE\xB1"},  // ά for α
        LanguageCase{"russian",
                     "\xD0\xA1 \xD0\xA0\xD0\xBE\xD0\xB6\xD0\xB4\xD0\xB5\xD1\x81"
                     "\xD1\x82\xD0\xB2\xD0\xBE\xD0\xBC",
                     "\xD0\xA1 \xD0\xA0\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB5\xD1\x81\xD1\x82\xD0\xB2"
                     "\xD0\xBE\xD0\xBC"},  // з for ж
        LanguageCase{"ukrainian",
                     "\xD0\xA9\xD0\xB0\xD1\x81\xD0\xBB\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB3\xD0\xBE "
                     "\xD0\xA0\xD1\x96\xD0\xB7\xD0\xB4\xD0\xB2\xD0\xB0",
                     "\xD0\xA8\xD0\xB0\xD1\x81\xD0\xBB\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB3\xD0\xBE "
                     "\xD0\xA0\xD1\x96\xD0\xB7\xD0\xB4\xD0\xB2\xD0\xB0"},          // Ш for Щ
        LanguageCase{"heart", "Love \xE2\x99\xA5 Ann", "Love \xE2\x98\x85 Ann"}),  // ★ for ♥
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace xmas::e2e
