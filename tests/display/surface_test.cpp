/*
 * Checks the state around drawing: entering and leaving the card mode, choosing pages, setting
 * colours, clearing, copying, and what reaches the platform. The tests mostly move the surface
 * away from its defaults, make a call, and then check what had to change as well as what had to
 * stay. Drawing goes to the active page while the platform is shown the visual one, so a pixel is
 * read back after its page is made active, or straight from the planes.
 */
#include "display/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/draw_pen.h"
#include "display/primitives.h"
#include "display_fixture.h"
#include "support/fake_platform.h"

namespace xmas::test_support {
namespace {

// Looks at the first PLANE_USED_BYTES of each plane; anything a plane holds beyond them is not
// checked.
bool pageIsBlank(const Page& page) {
  return std::all_of(page.planes.begin(), page.planes.end(), [](const auto& plane) {
    return std::all_of(plane.begin(), plane.begin() + PLANE_USED_BYTES,
                       [](uint8_t b) { return b == 0; });
  });
}

// Remembers what the surface handed over, to compare with the surface's own memory.
class ShownDisplay : public FakePlatform {
 public:
  std::vector<DisplayView> cardViews;
  int textShows = 0;
  // A stored view keeps pointers, not pixels, so it shows the surface as it is when the test
  // looks, not as it was when handed over.
  void showCard(const DisplayView& view) override { cardViews.push_back(view); }
  void showText(const TextCells& cells, int row, int column) override {
    // The base class must still run, because a test below reads lastText, which is not filled
    // here.
    FakePlatform::showText(cells, row, column);
    ++textShows;
  }
};

// Compares addresses, not contents: two blank pages hold the same bytes, but only one of them lies
// at these pointers.
bool viewShowsPage(const DisplayView& view, const Surface& s, int page) {
  for (int p = 0; p < PLANE_COUNT; ++p) {
    if (view.planes[p] != s.pages[page].planes[p].data()) return false;
  }
  return view.palette == s.palette.data();
}

TEST(CardScreen, EnteringFromTextClearsBothPagesAndLoadsTheDefaults) {
  auto s = std::make_unique<Surface>();
  // The state is moved off its defaults first, so that a value the call fails to reset shows up
  // below.
  for (Page& page : s->pages) page.planes[2].fill(0x5A);
  s->palette.fill(9);
  s->foregroundColor = 3;
  s->drawColor = 4;
  s->currentPoint = {7, 8};
  s->lineStyle = 0x1234;
  s->pen.scale = 9;
  s->pen.fractionX = 3;

  setCardScreen(*s, 1, 0);

  EXPECT_TRUE(s->inCardMode());
  EXPECT_TRUE(pageIsBlank(s->pages[0]));
  EXPECT_TRUE(pageIsBlank(s->pages[1]));
  EXPECT_EQ(getPixel(*s, 639, 349), 0);
  EXPECT_EQ(s->palette, DEFAULT_PALETTE);
  EXPECT_EQ(s->foregroundColor, 15);
  EXPECT_EQ(s->drawColor, 15);
  EXPECT_EQ(s->currentPoint, (Point{320, 175}));
  EXPECT_EQ(s->lineStyle, 0xFFFF);
  EXPECT_EQ(s->pen.scale, 0);
  EXPECT_EQ(s->pen.fractionX, 128);
  EXPECT_EQ(s->activePage, 1);
  EXPECT_EQ(s->visualPage, 0);
}

TEST(CardScreen, TheSameCardScreenAgainChangesNothing) {
  auto s = cardSurface();
  setColors(*s, 2, 0);
  setPixel(*s, 10, 10, 4);
  s->currentPoint = {1, 2};
  // The colours set above differ from 15 because a change of pages would put them back to 15; with
  // the same pages they must survive.
  setCardScreen(*s, 0, 0);
  EXPECT_EQ(s->drawColor, 4);
  EXPECT_EQ(s->foregroundColor, 2);
  EXPECT_EQ(s->currentPoint, (Point{1, 2}));
  EXPECT_EQ(getPixel(*s, 10, 10), 4);
}

TEST(CardScreen, ChangingOnlyThePagesKeepsPixelsPaletteAndPoint) {
  auto s = cardSurface();
  setColors(*s, 2, 1);
  setPixel(*s, 30, 40, 6);
  // Lies between entering the mode and changing nothing: both colours go back to 15, but the
  // pixels, the palette and the point left by setPixel stay.
  setCardScreen(*s, 1, 0);
  EXPECT_EQ(s->activePage, 1);
  EXPECT_EQ(s->visualPage, 0);
  EXPECT_EQ(s->currentPoint, (Point{30, 40}));
  EXPECT_EQ(s->palette[0], 1);
  EXPECT_EQ(s->drawColor, 15);
  EXPECT_EQ(s->foregroundColor, 15);
  EXPECT_EQ(getPixel(*s, 30, 40), 0);  // page 1 is active now
  setCardScreen(*s, 0, 0);
  EXPECT_EQ(getPixel(*s, 30, 40), 6);
}

TEST(CardScreen, PageNumbersOtherThanZeroAndOneFailBeforeAnythingChanges) {
  for (const std::pair<int, int>& pages : {std::pair{2, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
    auto s = std::make_unique<Surface>();
    EXPECT_EQ(errorOf([&] { setCardScreen(*s, pages.first, pages.second); }), 5)
        << pages.first << "," << pages.second;
    // The surface started in text mode, so this shows that the page numbers are checked before the
    // mode is switched.
    EXPECT_FALSE(s->inCardMode());
  }
}

TEST(TextMode, LeavingTheCardModeClearsTheTextScreenAndTheNextCardModeStartsAfresh) {
  auto s = cardSurface();
  s->text.cells.fill(TextCell{'x', 0x1F});
  s->text.cursorRow = 5;
  setPixel(*s, 3, 3, 9);
  setTextScreen(*s);
  EXPECT_FALSE(s->inCardMode());
  EXPECT_EQ(s->text.cells[0].character, ' ');
  EXPECT_EQ(s->text.cells[TEXT_COLUMNS * TEXT_ROWS - 1].character, ' ');
  EXPECT_EQ(s->text.cursorRow, 1);
  EXPECT_EQ(s->text.cursorColumn, 1);
  EXPECT_EQ(errorOf([&] { setPixel(*s, 3, 3, 9); }), 5);
  // Coming from text clears the pages, so the 9 drawn at (3, 3) is gone; a change of pages within
  // the card mode would have kept it.
  setCardScreen(*s, 0, 0);
  EXPECT_EQ(getPixel(*s, 3, 3), 0);
}

TEST(Colors, ForegroundBecomesTheDrawingColourAndBackgroundOnlyPaletteEntryZero) {
  auto s = cardSurface();
  setPixel(*s, 0, 0, 0);
  setColors(*s, 2, 0);
  EXPECT_EQ(s->drawColor, 2);
  EXPECT_EQ(s->foregroundColor, 2);
  EXPECT_EQ(s->palette[0], 0);
  setColors(*s, std::nullopt, 1);
  EXPECT_EQ(s->palette[0], 1);
  EXPECT_EQ(s->drawColor, 2);
  EXPECT_EQ(getPixel(*s, 0, 0), 0);  // shown blue, still index 0
  // Leaving out the background keeps palette entry 0 at 1 instead of putting its default back.
  setColors(*s, 7);
  EXPECT_EQ(s->foregroundColor, 7);
  EXPECT_EQ(s->palette[0], 1);
}

// Tries the values just outside each range, 0 to 15 for the foreground and 0 to 63 for the
// background. The last two checks show that a call that fails leaves the surface as it was.
TEST(Colors, ValuesOutOfRangeFail) {
  auto s = cardSurface();
  EXPECT_EQ(errorOf([&] { setColors(*s, 16); }), 5);
  EXPECT_EQ(errorOf([&] { setColors(*s, -1); }), 5);
  EXPECT_EQ(errorOf([&] { setColors(*s, std::nullopt, 64); }), 5);
  EXPECT_EQ(errorOf([&] { setColors(*s, std::nullopt, -1); }), 5);
  EXPECT_EQ(s->palette, DEFAULT_PALETTE);
  EXPECT_EQ(s->foregroundColor, 15);
}

TEST(Colors, TheTextModeSetsTheTextColours) {
  auto surface = std::make_unique<Surface>();
  Surface& s = *surface;
  // 23 is accepted here although the card mode refuses 16, and the background goes to the text
  // state instead of palette entry 0.
  setColors(s, 23, 1);
  EXPECT_EQ(s.text.foreground, 23);
  EXPECT_EQ(s.text.background, 1);
  EXPECT_EQ(s.palette, DEFAULT_PALETTE);
}

TEST(ClearScreen, ClearsOnlyTheActivePageAndResetsThePen) {
  auto s = cardSurface();
  fillBox(*s, 0, 0, 639, 349, 4);
  setCardScreen(*s, 1, 0);
  fillBox(*s, 0, 0, 639, 349, 9);
  setColors(*s, 3);
  // This leaves the drawing colour at 12 and the foreground at 3, so finding 3 after clearing
  // shows that the foreground was taken up again.
  setPixel(*s, 5, 5, 12);
  s->pen.scale = 4;
  s->text.cursorRow = 9;

  clearScreen(*s);

  EXPECT_TRUE(pageIsBlank(s->pages[1]));
  // Colour 4 has its only bit in plane 2, so the first eight pixels of page 0 read 0xFF there and
  // 0 in plane 0.
  EXPECT_EQ(s->pages[0].planes[2][0], 0xFF);  // the shown page keeps its red
  EXPECT_EQ(s->pages[0].planes[0][0], 0x00);
  EXPECT_EQ(s->currentPoint, (Point{320, 175}));
  EXPECT_EQ(s->pen.scale, 0);
  EXPECT_EQ(s->drawColor, 3);
  EXPECT_EQ(s->text.cursorRow, 1);
  EXPECT_EQ(s->text.cursorColumn, 1);
}

TEST(CopyPage, CopiesEveryPixelOntoTheOtherPageAndNothingElse) {
  auto s = cardSurface();
  setCardScreen(*s, 1, 0);
  fillBox(*s, 100, 0, 200, 349, 5);
  setPixel(*s, 639, 349, 10);
  setColors(*s, 6);
  s->currentPoint = {11, 12};

  // The source comes first, then the destination. The copy lands on the page being shown while
  // page 1 stays the active one.
  copyPage(*s, 1, 0);

  for (int p = 0; p < PLANE_COUNT; ++p) {
    EXPECT_TRUE(std::equal(s->pages[0].planes[p].begin(),
                           s->pages[0].planes[p].begin() + PLANE_USED_BYTES,
                           s->pages[1].planes[p].begin()))
        << "plane " << p;
  }
  EXPECT_EQ(s->activePage, 1);
  EXPECT_EQ(s->visualPage, 0);
  EXPECT_EQ(s->currentPoint, (Point{11, 12}));
  EXPECT_EQ(s->drawColor, 6);
  // getPixel reads the active page, so page 0 has to be made active before its copy can be read.
  setCardScreen(*s, 0, 0);
  EXPECT_EQ(getPixel(*s, 639, 349), 10);
  EXPECT_EQ(getPixel(*s, 150, 100), 5);
}

TEST(CopyPage, SamePageDoesNothingAndOtherNumbersFail) {
  auto s = cardSurface();
  setPixel(*s, 1, 1, 7);
  copyPage(*s, 1, 1);
  copyPage(*s, 0, 0);
  EXPECT_EQ(getPixel(*s, 1, 1), 7);
  // Both numbers are checked, the destination here and the source in the next line, and the pixel
  // on page 0 must survive both failures.
  EXPECT_EQ(errorOf([&] { copyPage(*s, 0, 2); }), 5);
  EXPECT_EQ(errorOf([&] { copyPage(*s, -1, 0); }), 5);
  EXPECT_EQ(getPixel(*s, 1, 1), 7);
}

TEST(PresentDisplay, HandsThePlatformTheVisualPageAndTheLivePalette) {
  // Declared before the surface that points to it, so it is destroyed after that surface.
  ShownDisplay display;
  auto s = std::make_unique<Surface>();
  s->platform = &display;

  setCardScreen(*s, 1, 0);
  ASSERT_EQ(display.cardViews.size(), 1u);
  EXPECT_TRUE(viewShowsPage(display.cardViews.back(), *s, 0));

  setCardScreen(*s, 0, 1);
  ASSERT_EQ(display.cardViews.size(), 2u);
  EXPECT_TRUE(viewShowsPage(display.cardViews.back(), *s, 1));

  setCardScreen(*s, 1, 1);  // the shown page stays
  setPixel(*s, 0, 0, 1);
  EXPECT_EQ(display.cardViews.size(), 2u);

  // Entry 0 affects the picture on show, so changing it hands over a third view, whereas setPixel
  // above handed over none.
  setColors(*s, std::nullopt, 1);
  ASSERT_EQ(display.cardViews.size(), 3u);
  EXPECT_EQ(display.cardViews.back().palette[0], 1);
  // 0x80 is the leftmost pixel of the byte, and colour 1 sets plane 0 alone.
  EXPECT_EQ(display.cardViews.back().planes[0][0], 0x80);  // the pixel just drawn on page 1

  setTextScreen(*s);
  EXPECT_EQ(display.textShows, 1);
  EXPECT_EQ(display.lastText[0].character, ' ');
}

}  // namespace
}  // namespace xmas::test_support
