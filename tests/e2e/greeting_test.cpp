// The card's own words on the title: the default lines stay as they were, another text stands
// where its line stood, and a text that cannot be drawn is refused before the card starts.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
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
        RefusedCase{"umlaut", {"--greeting", "Fr\xC3\xB6hliche Weihnachten"}, "no \"\xC3\xB6\""},
        RefusedCase{"tab", {"--greeting", "a\tb"}, "no character 9"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace xmas::e2e
