#pragma once
// What a presenter has to draw again of the shown page, and that page through its palette.
// The changes come from the damage record the drawing keeps (machine/page_damage.h), checked
// against the bytes last taken, so that rewriting a pixel in its own colour is no change: the
// window, the web page and the video present exactly when the page really changed, at the
// cost of what was drawn rather than of comparing whole pages.
//
// Use: keep one ChangeFinder per presenter (taking clears the page's record, so two presenters
// of one surface would steal each other's changes). At each look, take(view) and draw what
// changes() (runs of columns per row) or rectangles() (the same in page pixels) names from
// argb(); nothing to draw when changes().empty().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine_shape.h"
#include "machine/page_pixels.h"
#include "present/window_geometry.h"

namespace xmas {

// The columns first..last of one page row; first > last: none.
struct ColumnSpan {
  int first = 0;
  int last = -1;
};

// Runs of changed columns, row by row. Snow touches a few pixels in many rows, so a row keeps
// its runs apart instead of one span from the first change to the last.
class PageChanges {
 public:
  PageChanges() { clear(); }
  void clear();
  void all();  // every column of every row
  // Rows are added in order, each row's runs from left to right.
  void add(int row, ColumnSpan run);
  bool empty() const { return spans_.empty(); }
  const ColumnSpan* rowBegin(int row) const { return spans_.data() + start(row); }
  const ColumnSpan* rowEnd(int row) const { return spans_.data() + start(row + 1); }
  // The runs as rectangles in page pixels: a run repeated on the rows below it, columns alike,
  // is one taller rectangle. Ordered by their first row.
  std::vector<PixelRect> rectangles() const;
  // The runs as blocks: rectangles that hold at most `slack` pixels besides the runs in them,
  // a run joining one of the blocks made just before it when it can. A flake's rows, its
  // erasure and its new place become one piece, for a presenter that pays for every piece it
  // hands on. Ordered by their first row.
  void blocks(int slack, std::vector<PixelRect>& out) const;

 private:
  std::size_t start(int row) const {
    return row < rowsDone_ ? rowStart_[static_cast<size_t>(row)] : spans_.size();
  }
  std::vector<ColumnSpan> spans_;
  std::vector<size_t> rowStart_;      // per row before rowsDone_: its first run in spans_
  mutable std::vector<int> covered_;  // blocks()'s count of changed pixels per block
  int rowsDone_ = 0;
};

// How finely a take's runs follow the changed pixels. Whole bytes (eight pixels) suit
// presenters whose cost is per run; a presenter that sends every pixel it names on (the
// window on X) gains from runs that start and end at the changed pixels themselves.
enum class RunUnit { Bytes, Pixels };

class ChangeFinder {
 public:
  explicit ChangeFinder(RunUnit unit = RunUnit::Bytes);

  // What changed on the page `view` shows since the last take, brought into argb(); the page's
  // damage record is cleared. Everything when `all` is asked, at the first look, after a
  // palette change, when the view shows another page or has no damage record.
  const PageChanges& take(const DisplayView& view, bool all = false);
  // Whether a take now would find anything, without taking: a look held back for later asks
  // this, so that only a look that has something to show is owed.
  bool pending(const DisplayView& view) const;
  const PageChanges& changes() const { return changes_; }
  // 640 x 350 pixels, 0xFFRRGGBB, row-major: the page as of the last take.
  const uint32_t* argb() const { return argb_.data(); }

 private:
  void takeAll(const DisplayView& view);
  void takeMarked(const DisplayView& view);

  RunUnit unit_;
  PageChanges changes_;
  std::vector<uint32_t> kept_;  // per byte column, its four planes' bytes as last taken
  uint8_t palette_[16] = {};
  std::optional<PalettePairs> colours_;  // palette_'s colours, made when first needed
  const uint8_t* shownPlane_ = nullptr;  // which page was taken last
  std::vector<uint32_t> argb_;
  std::vector<uint32_t> marked_;  // the marked bytes of a take, as offsets into the planes
};

}  // namespace xmas
