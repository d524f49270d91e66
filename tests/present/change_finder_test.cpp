// The change finder takes what the card drew, not what it compared: drawing marks the page,
// a take hands over exactly the bytes that differ from the last take, and the window's
// scaler fed with them draws the picture it would draw whole.

#include "present/change_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "display/image_block.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "machine/page_damage.h"
#include "machine/page_pixels.h"
#include "present/sharp_scaler.h"
#include "support/surface_fixture.h"

namespace xmas {
namespace {

using test_support::shownView;

std::unique_ptr<Surface> noiseSurface(uint32_t seed) {
  auto s = std::make_unique<Surface>();
  setCardScreen(*s, 0, 0);
  for (int16_t y = 0; y < PAGE_HEIGHT; ++y)
    for (int16_t x = 0; x < PAGE_WIDTH; ++x) {
      seed = seed * 1664525u + 1013904223u;
      setPixel(*s, x, y, static_cast<int16_t>(seed >> 28));
    }
  return s;
}

struct ChangedRun {
  int row, first, last;
  friend bool operator==(const ChangedRun&, const ChangedRun&) = default;
};

std::vector<ChangedRun> runsOf(const PageChanges& c) {
  std::vector<ChangedRun> runs;
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (const ColumnSpan* s = c.rowBegin(y); s != c.rowEnd(y); ++s)
      runs.push_back({y, s->first, s->last});
  return runs;
}

bool everything(const PageChanges& c) {
  const std::vector<ChangedRun> runs = runsOf(c);
  if (runs.size() != PAGE_HEIGHT) return false;
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    if (!(runs[static_cast<size_t>(y)] == ChangedRun{y, 0, PAGE_WIDTH - 1})) return false;
  return true;
}

std::vector<uint32_t> argbOf(const DisplayView& view) {
  std::vector<uint32_t> out(size_t{PAGE_WIDTH} * PAGE_HEIGHT);
  pageToArgb(view, out.data());
  return out;
}

TEST(ChangeFinder, TakesEverythingFirstThenOnlyTheBytesDrawnSince) {
  auto s = noiseSurface(5);
  ChangeFinder finder;
  EXPECT_TRUE(everything(finder.take(shownView(*s))));
  EXPECT_TRUE(finder.take(shownView(*s)).empty());

  setPixel(*s, 0, 0, static_cast<int16_t>(getPixel(*s, 0, 0) ^ 1));
  setPixel(*s, 639, 349, static_cast<int16_t>(getPixel(*s, 639, 349) ^ 2));
  setPixel(*s, 100, 10, static_cast<int16_t>(getPixel(*s, 100, 10) ^ 4));
  setPixel(*s, 116, 10, static_cast<int16_t>(getPixel(*s, 116, 10) ^ 8));  // 2 bytes on: joined
  setPixel(*s, 300, 10, static_cast<int16_t>(getPixel(*s, 300, 10) ^ 8));  // far: a run apart
  const std::vector<ChangedRun> expected = {
      {0, 0, 7}, {10, 96, 119}, {10, 296, 303}, {349, 632, 639}};
  EXPECT_EQ(runsOf(finder.take(shownView(*s))), expected);
  EXPECT_EQ(std::vector<uint32_t>(finder.argb(), finder.argb() + PAGE_WIDTH * PAGE_HEIGHT),
            argbOf(shownView(*s)));
  EXPECT_TRUE(finder.take(shownView(*s)).empty());
}

// In pixels the runs start and end at the changed pixels, not at their bytes' edges; changes a
// few pixels apart (in one byte or the next) stay one run.
TEST(ChangeFinder, RunsInPixelsHoldOnlyTheChangedPixels) {
  struct Case {
    std::vector<std::pair<int, int>> pixels;  // x, y flipped
    std::vector<ChangedRun> runs;
  };
  const std::vector<Case> cases = {
      {{{0, 0}}, {{0, 0, 0}}},
      {{{639, 349}}, {{349, 639, 639}}},
      {{{3, 5}, {4, 5}}, {{5, 3, 4}}},
      {{{100, 10}, {103, 10}, {110, 10}}, {{10, 100, 110}}},       // 7 apart: joined
      {{{100, 10}, {110, 10}}, {{10, 100, 100}, {10, 110, 110}}},  // 9 apart: two runs
      {{{7, 1}, {8, 1}, {300, 1}, {301, 2}}, {{1, 7, 8}, {1, 300, 300}, {2, 301, 301}}},
  };
  for (const Case& c : cases) {
    auto s = noiseSurface(8);
    ChangeFinder finder(RunUnit::Pixels);
    finder.take(shownView(*s));
    for (const auto& [x, y] : c.pixels)
      setPixel(
          *s, static_cast<int16_t>(x), static_cast<int16_t>(y),
          static_cast<int16_t>(getPixel(*s, static_cast<int16_t>(x), static_cast<int16_t>(y)) ^ 9));
    EXPECT_EQ(runsOf(finder.take(shownView(*s))), c.runs) << c.runs.front().first;
    EXPECT_EQ(std::vector<uint32_t>(finder.argb(), finder.argb() + PAGE_WIDTH * PAGE_HEIGHT),
              argbOf(shownView(*s)));
  }
}

// Drawn, but no pixel is other than it was: nothing to present, so the window keeps its pace.
TEST(ChangeFinder, APixelRedrawnInItsOwnColourIsNoChange) {
  auto s = noiseSurface(6);
  ChangeFinder finder;
  finder.take(shownView(*s));
  setPixel(*s, 40, 40, getPixel(*s, 40, 40));
  fillBox(*s, 0, 0, 639, 0, 3);
  fillBox(*s, 0, 0, 639, 0, 3);
  finder.take(shownView(*s));
  fillBox(*s, 0, 0, 639, 0, 3);
  EXPECT_TRUE(finder.take(shownView(*s)).empty());
}

TEST(ChangeFinder, APaletteChangeOrAnotherPageIsEverything) {
  auto s = noiseSurface(7);
  ChangeFinder finder;
  finder.take(shownView(*s));
  setColors(*s, std::nullopt, 9);
  EXPECT_TRUE(everything(finder.take(shownView(*s))));
  EXPECT_TRUE(finder.take(shownView(*s)).empty());
  setCardScreen(*s, 0, 1);
  EXPECT_TRUE(everything(finder.take(shownView(*s))));
  DisplayView unknown = shownView(*s);
  unknown.damage = nullptr;
  EXPECT_TRUE(everything(finder.take(unknown)));
}

// Asked without taking, the finder says whether a look would have anything to take: a window
// held back by its frame gate wakes again only then.
TEST(ChangeFinder, PendingSaysWhetherATakeWouldFindSomethingAndTakesNothing) {
  auto s = noiseSurface(9);
  ChangeFinder finder;
  EXPECT_TRUE(finder.pending(shownView(*s)));  // never taken
  finder.take(shownView(*s));
  EXPECT_FALSE(finder.pending(shownView(*s)));
  setPixel(*s, 200, 100, static_cast<int16_t>(getPixel(*s, 200, 100) ^ 1));
  EXPECT_TRUE(finder.pending(shownView(*s)));
  EXPECT_TRUE(finder.pending(shownView(*s)));  // asking took nothing
  EXPECT_EQ(runsOf(finder.take(shownView(*s))), (std::vector<ChangedRun>{{100, 200, 207}}));
  EXPECT_FALSE(finder.pending(shownView(*s)));
  setColors(*s, std::nullopt, 9);
  s->pages[s->visualPage].damage.clear();  // a palette change alone, with nothing drawn
  EXPECT_TRUE(finder.pending(shownView(*s)));
  finder.take(shownView(*s));
  setCardScreen(*s, 0, 1);
  s->pages[s->visualPage].damage.clear();
  EXPECT_TRUE(finder.pending(shownView(*s)));  // another page
}

// The snow's pass: the picture copied back over last pass's flakes, new flakes drawn. The copy
// moves only what was written since the pages were last equal, and the page is exactly the
// picture plus the new flakes.
TEST(ChangeFinder, ThePicturesCopyOverLastPassesFlakesIsOnlyThoseBytes) {
  auto s = noiseSurface(8);
  copyPage(*s, 0, 1);  // page 1 the picture
  ChangeFinder finder;
  finder.take(shownView(*s));
  const auto flakes = [&](int16_t x) {
    for (int16_t y = 20; y < 340; y += 40) setPixel(*s, x, y, 15);
  };
  flakes(50);
  finder.take(shownView(*s));
  copyPage(*s, 1, 0);
  flakes(400);
  std::vector<ChangedRun> expected;
  s->activePage = 1;
  for (int16_t y = 20; y < 340; y += 40) {
    if (getPixel(*s, 50, y) != 15) expected.push_back({y, 48, 55});
    if (getPixel(*s, 400, y) != 15) expected.push_back({y, 400, 407});
  }
  s->activePage = 0;
  EXPECT_EQ(runsOf(finder.take(shownView(*s))), expected);
  for (int p = 0; p < PLANE_COUNT; ++p)
    for (int y = 0; y < PAGE_HEIGHT; ++y)
      for (int k = 0; k < PLANE_STRIDE; ++k) {
        const size_t at = static_cast<size_t>(y * PLANE_STRIDE + k);
        const bool flakeByte = k == 400 / 8 && y >= 20 && y < 340 && (y - 20) % 40 == 0;
        if (!flakeByte) {
          ASSERT_EQ(s->pages[0].planes[p][at], s->pages[1].planes[p][at]);
        }
      }
}

// Every way of drawing marks what it drew: after each, the finder's page is the drawn page.
TEST(ChangeFinder, EveryWayOfDrawingIsFound) {
  auto s = noiseSurface(9);
  ChangeFinder finder;
  finder.take(shownView(*s));
  std::vector<uint16_t> block(static_cast<size_t>(blockSizeBytes(30, 20) / 2 + 1));
  const std::vector<std::function<void()>> draws = {
      [&] { setPixel(*s, 5, 6, 3); },
      [&] { drawLine(*s, 0, 349, 639, 0, 2); },
      [&] { drawBox(*s, 10, 10, 200, 100, 12); },
      [&] { fillBox(*s, 300, 200, 310, 210, 1); },
      [&] {
        floodFill(*s, Point{305, 205}, 6, 6);
      },
      [&] {
        captureBlock(*s, 0, 0, 29, 19, block);
        putBlock(*s, 601, 301, block, PUT_XOR);
      },
      [&] {
        setCardScreen(*s, 1, 0);
        fillBox(*s, 0, 0, 639, 349, 4);
        setCardScreen(*s, 0, 0);
        copyPage(*s, 1, 0);
      },
      [&] { clearScreen(*s); },
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    draws[i]();
    finder.take(shownView(*s));
    ASSERT_EQ(std::vector<uint32_t>(finder.argb(), finder.argb() + PAGE_WIDTH * PAGE_HEIGHT),
              argbOf(shownView(*s)))
        << "drawing " << i;
  }
}

TEST(PageChanges, RectanglesJoinARunRepeatedOnTheRowsBelow) {
  PageChanges c;
  c.add(3, {8, 15});
  c.add(3, {40, 47});
  c.add(4, {8, 15});
  c.add(4, {48, 55});
  c.add(5, {8, 15});
  c.add(7, {8, 15});
  const std::vector<PixelRect> expected = {
      {8, 3, 8, 3}, {40, 3, 8, 1}, {48, 4, 8, 1}, {8, 7, 8, 1}};
  EXPECT_EQ(c.rectangles(), expected);
}

// A block takes in the runs near it while it holds no more than the slack besides them: a
// flake's rows and its other half a few rows on, but not a run far off or one whose box would
// hold too much.
TEST(PageChanges, BlocksJoinNearbyRunsWithinTheSlack) {
  struct Case {
    int slack;
    std::vector<ChangedRun> runs;
    std::vector<PixelRect> blocks;
  };
  const std::vector<Case> cases = {
      // One flake: two rows, then the same two rows two rows lower (4 pixels besides them),
      // joined within a slack of 16, apart within 3.
      {16, {{10, 100, 101}, {11, 100, 101}, {14, 100, 101}, {15, 100, 101}}, {{100, 10, 2, 6}}},
      {3,
       {{10, 100, 101}, {11, 100, 101}, {14, 100, 101}, {15, 100, 101}},
       {{100, 10, 2, 2}, {100, 14, 2, 2}}},
      // Far apart in the same rows: two blocks.
      {16, {{10, 100, 101}, {10, 300, 301}}, {{100, 10, 2, 1}, {300, 10, 2, 1}}},
      // A diagonal: the block holds 4, then 12 pixels besides its runs; the fourth run would
      // make that 24, past 16.
      {16, {{0, 0, 0}, {1, 2, 2}, {2, 4, 4}, {3, 6, 6}}, {{0, 0, 5, 3}, {6, 3, 1, 1}}},
      // The whole page's rows, one run each: one block.
      {0, {{0, 0, 639}, {1, 0, 639}, {2, 0, 639}}, {{0, 0, 640, 3}}},
  };
  for (const Case& c : cases) {
    PageChanges changes;
    for (const ChangedRun& r : c.runs) changes.add(r.row, {r.first, r.last});
    std::vector<PixelRect> blocks;
    changes.blocks(c.slack, blocks);
    EXPECT_EQ(blocks, c.blocks) << "slack " << c.slack << ", " << c.runs.size() << " runs";
  }
}

// The scaler fed with the finder's changes draws the picture it draws whole, and little more.
TEST(ChangeFinder, TheScalerRedrawingOnlyTheChangesGivesTheWholePicture) {
  for (const PixelSize size : {PixelSize{1280, 960}, PixelSize{1440, 1080}, PixelSize{1000, 750}}) {
    auto s = noiseSurface(7);
    ChangeFinder finder;
    SharpScaler scaler;
    scaler.resize(size);
    std::vector<uint32_t> out(static_cast<size_t>(size.width) * size.height);
    finder.take(shownView(*s));
    scaler.scale(finder.argb(), out.data(), size.width * 4);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {639, 0}, {0, 349}, {639, 349}, {320, 175}, {11, 10}, {400, 11}})
      setPixel(*s, static_cast<int16_t>(x), static_cast<int16_t>(y),
               static_cast<int16_t>(getPixel(*s, static_cast<int16_t>(x), static_cast<int16_t>(y)) ^
                                    15));
    const std::vector<PixelRect> bands =
        scaler.scaleChanged(finder.argb(), finder.take(shownView(*s)), out.data(), size.width * 4);
    std::vector<uint32_t> whole(out.size());
    scaler.scale(finder.argb(), whole.data(), size.width * 4);
    EXPECT_EQ(out, whole) << size.width;
    ASSERT_FALSE(bands.empty());
    int64_t area = 0;
    for (const PixelRect& b : bands) area += int64_t{b.width} * b.height;
    EXPECT_LT(area, int64_t{size.width} * size.height / 2) << "redrew too much";
    EXPECT_TRUE(finder.take(shownView(*s)).empty());
  }
}

}  // namespace
}  // namespace xmas
