#pragma once
// The page scaled sharply on the CPU, for windows without a graphics processor: the same
// picture as a whole-factor nearest-neighbour prescale followed by linear filtering, made in
// one pass. Output pixels inside a prescaled pixel copy it; only those on the seams between
// two page pixels blend them, so every page row and column keeps an even width. The blend is
// of the two pixels' light (scaler_kernels.h), so a dithered area keeps the page's brightness.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "present/change_finder.h"
#include "present/window_geometry.h"

namespace xmas {

class SharpScaler {
 public:
  // The picture's size; the prescale factors follow from it.
  void resize(PixelSize picture);
  PixelSize size() const { return size_; }

  // page: 640 x 350 ARGB pixels; out: size() pixels, rows `pitch` bytes apart: all of it.
  void scale(const uint32_t* page, uint32_t* out, int pitch);
  // Only what the changes reach, into the picture of the page before them. Returns the bands
  // of output rows written, in picture coordinates, consecutive rows merged.
  std::vector<PixelRect> scaleChanged(const uint32_t* page, const PageChanges& changes,
                                      uint32_t* out, int pitch);
  // The output pixels (picture coordinates) that the page pixels `block` reach; empty when
  // none.
  PixelRect blockReach(PixelRect block) const;
  // Those pixels (`reach`, as blockReach gave it: the caller needs it first, to find them a
  // place) made from the page, the top left one into `at` and the next rows `pitch` bytes
  // apart: where they go need not be where they are shown. Blocks may overlap, as each pixel
  // is made whole from the page.
  void scaleBlock(const uint32_t* page, PixelRect block, PixelRect reach, uint32_t* at, int pitch);
  // Asks for the memory of the page pixels scaleBlock reads for `block` (its rows and the
  // one either side, where the blended rows reach), for a caller that knows its next blocks
  // while it scales this one: the page around a flake is seldom still in the caches.
  static void prefetchBlock(const uint32_t* page, PixelRect block);

 private:
  // Where an output column or row takes its colour: page positions a and b (equal inside a
  // prescaled pixel, else b = a + 1) and b's weight in 256ths.
  struct Tap {
    int a = 0;
    int b = 0;
    int weight = 0;
  };
  static std::vector<Tap> taps(int outputLength, int pageLength, int factor);
  // The loops below are built once for each set of row kernels (scaler_kernels.h); the
  // public functions take the fastest set this processor runs.
  // Output columns x0..x1 of one row from a page-wide row, column x0 into at[0].
  template <typename Kernels>
  void scaleRow(const uint32_t* pageRow, uint32_t* at, int x0, int x1) const;
  // Output columns for page columns span.first..span.last of output row y; false when the
  // picture is narrower than the page and the span may fall between output columns.
  ColumnSpan outputColumns(ColumnSpan span) const;
  // Output columns x (those of page columns `span`) of one output row, x.first into at[0].
  template <typename Kernels>
  void scaleSpan(const uint32_t* page, const Tap& row, ColumnSpan span, ColumnSpan x, uint32_t* at);
  template <typename Kernels>
  std::vector<PixelRect> scaleChangedWith(const uint32_t* page, const PageChanges& changes,
                                          uint32_t* out, int pitch);
  template <typename Kernels>
  void scaleBlockWith(const uint32_t* page, PixelRect block, PixelRect reach, uint32_t* at,
                      int pitch);
  // The two with SSSE3's kernels, built for it.
  std::vector<PixelRect> scaleChangedShuffling(const uint32_t* page, const PageChanges& changes,
                                               uint32_t* out, int pitch);
  void scaleBlockShuffling(const uint32_t* page, PixelRect block, PixelRect reach, uint32_t* at,
                           int pitch);

  PixelSize size_{};
  // Per output column: the left page column and the right one's weight (the right one is the
  // next column whenever the weight is not 0).
  std::vector<uint16_t> columnFrom_;
  std::vector<uint16_t> columnWeight_;
  std::vector<Tap> rows_;
  int replicate_ = 0;  // > 0: the width is this whole multiple of the page's, nothing to mix
  using Range = ColumnSpan;
  std::vector<Range> columnsOf_;  // per page column, the output columns it reaches
  PageChanges all_;
  std::vector<ColumnSpan> merged_;  // the runs of a blended row's two page rows
  std::vector<uint32_t> mixedRow_;  // two page rows mixed, at the page's width
  std::vector<Range> rowsOf_;       // per page row, the output rows it reaches
};

}  // namespace xmas
