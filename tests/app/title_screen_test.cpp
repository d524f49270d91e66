#include "app/title_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/errors.h"
#include "display/primitives.h"
#include "support/fake_platform.h"

namespace xmas {
namespace {

using testing::FakePlatform;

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
