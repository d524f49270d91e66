/*
 * Turns the change finder's runs into a short list of rectangles, in two steps. The first marks
 * the blocks each run reaches and gathers them band by band; the second joins rectangles that meet
 * from one band to the next. The second relies on the first's order, top to bottom, since it looks
 * only at bottoms already placed.
 */
#include "backends/web/portable/put_rectangles.h"

#include <algorithm>
#include <cstdint>

namespace xmas_web {

using xmas::ColumnSpan;
using xmas::PAGE_HEIGHT;
using xmas::PAGE_WIDTH;
using xmas::PixelRect;

namespace {
constexpr int BLOCKS_ACROSS = PAGE_WIDTH / BLOCK_WIDTH;
}  // namespace

[[gnu::noinline]] std::vector<PixelRect> changedBlocks(const xmas::PageChanges& changes) {
  std::vector<PixelRect> rects;
  for (int top = 0; top < PAGE_HEIGHT; top += BLOCK_HEIGHT) {
    // 350 rows are no multiple of 8: the last band starts at 344 and is 6 high.
    const int height = std::min(BLOCK_HEIGHT, PAGE_HEIGHT - top);
    bool changed[BLOCKS_ACROSS] = {};
    for (int y = top; y < top + height; ++y)
      for (const ColumnSpan* s = changes.rowBegin(y); s != changes.rowEnd(y); ++s)
        for (int b = s->first / BLOCK_WIDTH; b <= s->last / BLOCK_WIDTH; ++b) changed[b] = true;
    const size_t bandStart = rects.size();
    int first = -1, last = -1;
    // One step past the last block, so that a run still open at the right edge is closed.
    for (int b = 0; b <= BLOCKS_ACROSS; ++b) {
      const bool here = b < BLOCKS_ACROSS && changed[b];
      if (here && first >= 0 && b - last > BLOCK_GAP_MERGED) {
        rects.push_back({first * BLOCK_WIDTH, top, (last - first + 1) * BLOCK_WIDTH, height});
        first = -1;
      }
      if (here) {
        if (first < 0) first = b;
        last = b;
      }
      if (b == BLOCKS_ACROSS && first >= 0)
        rects.push_back({first * BLOCK_WIDTH, top, (last - first + 1) * BLOCK_WIDTH, height});
    }
    if (rects.size() == bandStart + 1 && bandStart > 0) {
      PixelRect& above = rects[bandStart - 1];
      const PixelRect& here = rects[bandStart];
      // Without the last test a rectangle could be lengthened across an unchanged band.
      if (above.x == here.x && above.width == here.width && above.y + above.height == top) {
        above.height += here.height;
        rects.pop_back();
      }
    }
  }
  return rects;
}

[[gnu::noinline]] std::vector<PixelRect> rectanglesToPut(const std::vector<PixelRect>& blocks) {
  std::vector<PixelRect> sent;
  for (const PixelRect& r : blocks) {
    PixelRect* best = nullptr;
    // One over the limit, so that a waste of exactly 512 still joins; among equals the earliest
    // rectangle wins.
    int64_t bestWaste = MERGE_WASTE_PIXELS + 1;
    for (PixelRect& s : sent) {
      // A rectangle that has taken a block run now ends at that run's bottom, so no second run of
      // the same band joins it.
      if (s.y + s.height != r.y) continue;
      const int64_t waste = area(boundingBox(s, r)) - area(s) - area(r);
      if (waste < bestWaste) {
        bestWaste = waste;
        best = &s;
      }
    }
    if (best) {
      *best = boundingBox(*best, r);
    } else {
      sent.push_back(r);
    }
  }
  if (sent.size() <= MOST_RECTANGLES) return sent;
  PixelRect box = sent.front();
  for (const PixelRect& r : sent) box = boundingBox(box, r);
  return {box};
}

}  // namespace xmas_web
