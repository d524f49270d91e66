#include "app/title_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/errors.h"
#include "display/primitives.h"
#include "support/fake_platform.h"

namespace xmas {
namespace {

using test_support::FakePlatform;

int countOnPage(Surface& s, int page, int x1, int y1, int x2, int y2, int16_t colour) {
  const uint8_t active = s.activePage;
  s.activePage = static_cast<uint8_t>(page);
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      n += getPixel(s, static_cast<int16_t>(x), static_cast<int16_t>(y)) == colour;
  s.activePage = active;
  return n;
}

// A picture that cannot be found stops the load, which shows the title as it stands while the
// picture loads: the stripes, the panel and the waiting line on page 0, drawing on page 1.
TEST(TitleScreen, ShowsTheWaitingLineWhileThePictureLoads) {
  FakePlatform platform;
  auto surface = std::make_unique<Surface>();
  CardOptions options;
  options.picturePath = "no-such-picture.ddr";
  Card card(platform, *surface, options);
  try {
    showTitleScreen(card);
    FAIL();
  } catch (const CardError& e) {
    EXPECT_EQ(e.number(), 53);
  }
  Surface& s = *surface;
  EXPECT_EQ(s.activePage, 1);
  EXPECT_EQ(s.visualPage, 0);
  // 17 green stripes, 21 pixels wide where the page does not cut them: 10 + 1 at the left edge,
  // x 630..639 at the right.
  EXPECT_EQ(countOnPage(s, 0, 0, 5, 639, 5, 2), 11 + 15 * 21 + 10);
  // The white waiting line with its black shadow, inside the rectangle the load later erases.
  EXPECT_GT(countOnPage(s, 0, 170, 213, 475, 221, 15), 200);
  EXPECT_GT(countOnPage(s, 0, 171, 214, 475, 222, 0), 200);
  EXPECT_EQ(countOnPage(s, 0, 165, 210, 475, 225, 15) + countOnPage(s, 0, 165, 210, 475, 225, 0) +
                countOnPage(s, 0, 165, 210, 475, 225, 7),
            311 * 16);
  EXPECT_EQ(countOnPage(s, 1, 0, 0, 639, 349, 0), 640 * 350);  // nothing drawn on page 1 yet
}

// A platform whose window is closed once the load has pumped its events a few times.
class ClosedDuringLoad : public FakePlatform {
 public:
  int pumps = 0;
  bool textShown = false;
  void pumpEvents() override {
    if (++pumps == 3) closing = true;
  }
  void showText(const TextCells& cells, int row, int column) override {
    textShown = true;
    FakePlatform::showText(cells, row, column);
  }
};

// The window's events are handled while the picture loads, and a close request ends the card
// there, with status 0, before the picture is complete.
TEST(TitleScreen, AClosedWindowEndsTheCardDuringTheLoad) {
  ClosedDuringLoad platform;
  auto surface = std::make_unique<Surface>();
  CardOptions options;
  options.picturePath = XMAS_BINARY_DIR "/xmas.ddr";
  Card card(platform, *surface, options);
  try {
    showTitleScreen(card);
    FAIL() << "the title screen ran to its end";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(platform.pumps, 3);
  EXPECT_TRUE(platform.textShown);
  EXPECT_EQ(platform.idles, 0);  // it ended at once, not after the half-second wait
}

}  // namespace
}  // namespace xmas

namespace xmas {
namespace {

struct FitCase {
  TitleLine line;
  std::string words;
  int16_t size;
  int charactersLeft;
};

// Worked from the panel by hand: the inner bevel x 71..571, each line centred where its default
// words stand, a character's ink 12 units wide and 16 apart, the layers 4 pixels across. The
// greeting holds 20 characters at size 6, 24 at 5, 31 at 4, 41 at 3 and 61 at 2; the second
// line 60 at size 2. Accents and tails change the count only where they leave the panel.
TEST(TitleFit, SizeAndRoomLeftForWords) {
  const std::string w20(20, 'W'), w21(21, 'W'), w24(24, 'W'), w25(25, 'W');
  const FitCase cases[] = {
      {TitleLine::Greeting, "Merry Christmas", 6, 61 - 15},
      {TitleLine::Greeting, w20, 6, 41},
      {TitleLine::Greeting, w21, 5, 40},
      {TitleLine::Greeting, w24, 5, 37},
      {TitleLine::Greeting, w25, 4, 36},
      {TitleLine::Greeting, std::string(31, 'x'), 4, 30},
      {TitleLine::Greeting, std::string(32, 'x'), 3, 29},
      {TitleLine::Greeting, std::string(41, 'x'), 3, 20},
      {TitleLine::Greeting, std::string(42, 'x'), 2, 19},
      {TitleLine::Greeting, std::string(61, 'x'), 2, 0},
      {TitleLine::Greeting, std::string(62, 'x'), 0, -1},
      {TitleLine::From, std::string(60, 'x'), 2, 0},
      {TitleLine::From, std::string(61, 'x'), 0, -1},
      {TitleLine::Greeting, "Joyeux No\xC3\xABl", 6, 50},
      {TitleLine::Greeting, "Joyeux Noe\xCC\x88l", 6, 50},  // composed: 11 characters
      {TitleLine::Greeting,
       "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAC \xCE\xA7\xCF\x81\xCE\xB9\xCF\x83"
       "\xCF\x84\xCE\xBF\xCF\x8D\xCE\xB3\xCE\xB5\xCE\xBD\xCE\xBD\xCE\xB1",
       6, 44},  // Καλά Χριστούγεννα, 17
      {TitleLine::Greeting, "Priec\xC4\xABgus Ziemassv\xC4\x93tkus", 5, 38},  // 23
      {TitleLine::Greeting, "soft\xC2\xADhyphen", 6, 51},  // the soft hyphen takes no room
  };
  for (const FitCase& c : cases) {
    const LineFit fit = fitTitleLine(c.line, c.words);
    EXPECT_EQ(fit.size, c.size) << c.words;
    EXPECT_EQ(fit.charactersLeft, c.charactersLeft) << c.words;
    EXPECT_TRUE(fit.missing.empty()) << c.words;
    EXPECT_TRUE(fit.validUtf8);
  }
}

TEST(TitleFit, NamesWhatTheFontLacksAndIllFormedBytes) {
  const LineFit chinese = fitTitleLine(TitleLine::Greeting, "\xE8\x81\x96\xE8\xAA\x95\xE8\x81\x96");
  EXPECT_EQ(chinese.missing, U"\u8056\u8A95");  // 聖誕, each once
  EXPECT_EQ(chinese.size, 6);
  const LineFit broken = fitTitleLine(TitleLine::From, "Fr\xF6h");
  EXPECT_FALSE(broken.validUtf8);
  EXPECT_EQ(broken.missing, U"\uFFFD");
}

// Capitals' accents rise 4 units over the cell: a line of them at size 6 still fits the panel,
// and so does the second line under the first.
TEST(TitleFit, AccentsOverCapitalsStayInsideThePanel) {
  for (const TitleLine line : {TitleLine::Greeting, TitleLine::From}) {
    EXPECT_EQ(fitTitleLine(line, "\xC3\x85\xC3\x85\xC3\x85").size, 6);  // ÅÅÅ
  }
}

struct DrawableCase {
  TitleLine line;
  std::string given, drawn;
  size_t notes;
};

// For the page: a missing character as "?", words too long cut after the last whole word.
TEST(TitleFit, DrawableWordsForAHostThatCannotRefuse) {
  const std::string many =
      "Merry Christmas and a Happy New Year to all of you from all of us "
      "at number 42";  // 78 characters
  const DrawableCase cases[] = {
      {TitleLine::Greeting, "Joyeux No\xC3\xABl", "Joyeux No\xC3\xABl", 0},
      {TitleLine::Greeting, "Love \xE2\x99\xA5 Ann", "Love \xE2\x99\xA5 Ann", 0},
      {TitleLine::Greeting, "\xE8\x81\x96 Noel", "? Noel", 1},
      {TitleLine::Greeting, "\xE8\x81\x96\xE8\x81\x96 \xE8\xAA\x95", "?? ?", 2},  // told once each
      {TitleLine::From, "Fr\xF6h", "Fr?h", 1},
      {TitleLine::Greeting, many, "Merry Christmas and a Happy New Year to all of you from all",
       1},  // 59 of 61
      {TitleLine::From, std::string(70, 'x'), std::string(60, 'x'), 1},
  };
  for (const DrawableCase& c : cases) {
    std::vector<std::string> notes;
    EXPECT_EQ(drawableTitleLine(c.line, c.given, notes), c.drawn) << c.given;
    EXPECT_EQ(notes.size(), c.notes) << c.given;
  }
}

}  // namespace
}  // namespace xmas
