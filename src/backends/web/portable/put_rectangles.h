#pragma once
// Which rectangles of the prescaled page a present puts onto the shown canvas. Every put is a
// call into the browser whose fixed cost outweighs the pixels it saves: a put of the whole
// prescaled page costs less than the hundred or so small ones a pass of snow would make. So
// the changes go in blocks, blocks that lie close in a row go as one, rectangles that touch go
// as one where that adds little, and beyond a few their bounding box goes alone.
//
// Outside the card's namespace: the page's build suspends (ASYNCIFY) only functions of the
// card's own namespace, and these never nap, so they stay uninstrumented (they run each pass,
// over every change).

#include <cstddef>
#include <vector>

#include "present/change_finder.h"
#include "present/window_geometry.h"

namespace xmas_web {

// The page in blocks of this many columns and rows: a change puts its whole block.
constexpr int BLOCK_WIDTH = 16;
constexpr int BLOCK_HEIGHT = 8;
// Changed blocks of one row of blocks go as one rectangle with at most this many unchanged
// blocks between them.
constexpr int BLOCK_GAP_MERGED = 4;
// The page pixels a put is worth: rectangles join where their bounding box adds no more.
constexpr int MERGE_WASTE_PIXELS = 4 * BLOCK_WIDTH * BLOCK_HEIGHT;
// Beyond this many rectangles, their bounding box goes alone.
constexpr std::size_t MOST_RECTANGLES = 16;

// The blocks the change finder's runs reach, as rectangles in page pixels, a row of blocks at
// a time and left to right; a row of blocks that changed in one run as wide as the one run of
// the row above lengthens that one.
std::vector<xmas::PixelRect> changedBlocks(const xmas::PageChanges& changes);

// The rectangles to put for those blocks: one that touches a rectangle of the rows above joins
// it where their bounding box adds at most MERGE_WASTE_PIXELS; beyond MOST_RECTANGLES, their
// bounding box alone.
std::vector<xmas::PixelRect> rectanglesToPut(const std::vector<xmas::PixelRect>& blocks);

}  // namespace xmas_web
