#pragma once
// The page scaled sharply on the CPU, for windows without a graphics processor: the same
// picture as a whole-factor nearest-neighbour prescale followed by linear filtering, made in
// one pass. Output pixels inside a prescaled pixel copy it; only those on the seams between
// two page pixels blend them, so every page row and column keeps an even width.

#include <cstdint>
#include <vector>

#include "platform/sdl/window_geometry.h"

namespace xmas {

class SharpScaler {
 public:
  // The picture's size; the prescale factors follow from it.
  void resize(PixelSize picture);
  PixelSize size() const { return size_; }

  // page: 640 x 350 ARGB pixels; out: size() pixels, rows `pitch` bytes apart. With the page
  // scaled last time into the same memory as `previous`, only what the changes reach is
  // scaled again; with null, all of it. Returns the bands of output rows written, in picture
  // coordinates, consecutive rows merged.
  std::vector<PixelRect> scale(const uint32_t* page, const uint32_t* previous, uint32_t* out,
                               int pitch);

 private:
  // Where an output column or row takes its colour: page positions a and b (equal inside a
  // prescaled pixel, else b = a + 1) and b's weight in 256ths.
  struct Tap {
    int a = 0;
    int b = 0;
    int weight = 0;
  };
  static std::vector<Tap> taps(int outputLength, int pageLength, int factor);
  // Output columns x0..x1 of one row from a page-wide row.
  void scaleRow(const uint32_t* pageRow, uint32_t* out, int x0, int x1) const;

  PixelSize size_{};
  // Per output column: the left page column and the right one's weight (the right one is the
  // next column whenever the weight is not 0).
  std::vector<uint16_t> columnFrom_;
  std::vector<uint16_t> columnWeight_;
  std::vector<Tap> rows_;
  int replicate_ = 0;  // > 0: the width is this whole multiple of the page's, nothing to mix
  struct Range {
    int first = 0;
    int last = -1;  // first > last: none
  };
  std::vector<Range> columnsOf_;    // per page column, the output columns it reaches
  std::vector<Range> changed_;      // per page row, the columns that differ from before
  std::vector<uint32_t> mixedRow_;  // two page rows mixed, at the page's width
};

}  // namespace xmas
