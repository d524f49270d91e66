// A present puts few rectangles: changes go in whole blocks, blocks close in a row go as one,
// a column of changes as one tall rectangle, rectangles that touch join where that adds little,
// and many go as their bounding box alone.

#include "backends/web/portable/put_rectangles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace xmas_web {
namespace {

using xmas::ColumnSpan;
using xmas::PageChanges;
using xmas::PixelRect;

struct RowRun {
  int row;
  ColumnSpan columns;
};

PageChanges changesOf(std::vector<RowRun> runs) {
  PageChanges changes;
  for (const RowRun& r : runs) changes.add(r.row, r.columns);
  return changes;
}

TEST(ChangedBlocks, ChangesGoInBlocksJoinedAcrossSmallGapsAndDownColumns) {
  struct Case {
    const char* what;
    std::vector<RowRun> runs;
    std::vector<PixelRect> blocks;
  };
  const Case cases[] = {
      {"no change", {}, {}},
      {"a pixel: its whole block", {{0, {0, 0}}}, {{0, 0, 16, 8}}},
      {"the last rows' blocks are as tall as the page leaves",
       {{349, {639, 639}}},
       {{624, 344, 16, 6}}},
      {"a run over a block's edge: both blocks", {{3, {15, 16}}}, {{0, 0, 32, 8}}},
      {"three unchanged blocks between: one rectangle",
       {{0, {0, 0}}, {0, {64, 64}}},
       {{0, 0, 80, 8}}},
      {"four unchanged blocks between: two",
       {{0, {0, 0}}, {0, {80, 80}}},
       {{0, 0, 16, 8}, {80, 0, 16, 8}}},
      {"a column of changes over three rows of blocks: one tall rectangle",
       {{0, {20, 20}}, {9, {20, 20}}, {17, {20, 20}}},
       {{16, 0, 16, 24}}},
      {"a column that widens below: a rectangle per row of blocks",
       {{0, {20, 20}}, {9, {20, 40}}},
       {{16, 0, 16, 8}, {16, 8, 32, 8}}},
      {"a row of blocks with two rectangles does not lengthen the one above",
       {{0, {20, 20}}, {9, {20, 20}}, {9, {300, 300}}},
       {{16, 0, 16, 8}, {16, 8, 16, 8}, {288, 8, 16, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(changedBlocks(changesOf(c.runs)), c.blocks);
  }
}

TEST(RectanglesToPut, TouchingRectanglesJoinWhereTheyWasteLittle) {
  struct Case {
    const char* what;
    std::vector<PixelRect> blocks;
    std::vector<PixelRect> put;
  };
  const Case cases[] = {
      {"offset below, 256 pixels wasted: one", {{0, 0, 32, 8}, {16, 8, 32, 8}}, {{0, 0, 48, 16}}},
      {"side by side below, 512 pixels wasted, just what a put is worth: one",
       {{0, 0, 32, 8}, {32, 8, 32, 8}},
       {{0, 0, 64, 16}}},
      {"further apart below: two",
       {{0, 0, 32, 8}, {48, 8, 32, 8}},
       {{0, 0, 32, 8}, {48, 8, 32, 8}}},
      {"a row of blocks between them: two",
       {{0, 0, 16, 8}, {0, 16, 16, 8}},
       {{0, 0, 16, 8}, {0, 16, 16, 8}}},
      {"of two above, the one it wastes less beside takes it",
       {{0, 0, 32, 8}, {40, 0, 32, 8}, {24, 8, 16, 8}},
       {{0, 0, 40, 16}, {40, 0, 32, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rectanglesToPut(c.blocks), c.put);
  }
}

TEST(RectanglesToPut, BeyondSixteenTheirBoundingBoxGoesAlone) {
  std::vector<PixelRect> blocks;
  for (int k = 0; k < 16; ++k) blocks.push_back({k * 32, 16 * k, 16, 8});
  EXPECT_EQ(rectanglesToPut(blocks), blocks) << "sixteen go as they are";
  blocks.push_back({600, 320, 16, 8});
  EXPECT_EQ(rectanglesToPut(blocks), (std::vector<PixelRect>{{0, 0, 616, 328}}));
}

TEST(PutRectangles, ASnowPassIsAFewPuts) {
  // Flakes two pixels wide, one every 40 columns on every third row, as a pass of snow moves
  // them: far too many for puts of their own, so one put that holds them all.
  PageChanges snow;
  std::vector<std::pair<int, int>> flakes;
  for (int y = 0; y < 350; y += 3)
    for (int x = (y * 7) % 40; x < 639; x += 40) {
      snow.add(y, {x, x + 1});
      flakes.emplace_back(x, y);
    }
  const std::vector<PixelRect> put = rectanglesToPut(changedBlocks(snow));
  ASSERT_EQ(put.size(), 1u);
  for (const auto& [x, y] : flakes) {
    EXPECT_TRUE(x >= put[0].x && x + 2 <= put[0].x + put[0].width && y >= put[0].y &&
                y < put[0].y + put[0].height)
        << x << "," << y;
  }
}

}  // namespace
}  // namespace xmas_web
