/*
 * Makes the picture by looking up, for each output column and row, the one or two page pixels it
 * takes its colour from. resize builds those tables and their inverses, from page position to
 * output range, and must come before any scaling, as the loops index them unchecked. scaleChanged
 * walks all output rows and redoes the changed runs of each, while scaleBlock walks only the rows
 * one block reaches; both work through scaleSpan and scaleRow. The merged runs and the mixed page
 * row are members reused from call to call, so one scaler can serve only one call at a time.
 */
#include "present/sharp_scaler.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "machine/machine_shape.h"
#include "present/scaler_kernels.h"

namespace xmas {

using scaler_kernels::blend;

namespace {

#if defined(__SSE2__)
using PlainKernels = scaler_kernels::Sse2Kernels;
// Asked once at start-up; each public scaling call then picks its loops by this flag.
const bool SHUFFLES = scaler_kernels::ssse3::available();
#else
using PlainKernels = scaler_kernels::PortableKernels;
constexpr bool SHUFFLES = false;
#endif

}  // namespace

// Output position o has its centre at prescaled position (o + 0.5) * prescaled / output - 0.5;
// linear filtering mixes the two prescaled pixels around it, which are page pixels p / factor.
std::vector<SharpScaler::Tap> SharpScaler::taps(int outputLength, int pageLength, int factor) {
  // Three outputs from two page pixels at factor 2 give four prescaled pixels. Output 1 has its
  // centre at 512, so u is 384: halfway between prescaled pixels 1 and 2, which are page pixels 0
  // and 1, weight 128. Outputs 0 and 2 fall inside one page pixel and copy it.
  const int64_t prescaled = int64_t{pageLength} * factor;
  std::vector<Tap> result(static_cast<size_t>(outputLength));
  for (int o = 0; o < outputLength; ++o) {
    // In 256ths of a prescaled pixel.
    const int64_t centre = ((2 * int64_t{o} + 1) * prescaled * 256) / (2 * int64_t{outputLength});
    // The first centres can lie left of the first prescaled pixel's own centre, which would make u
    // negative, and the last ones beyond the last pixel's; both ends then copy the edge pixel.
    const int64_t u = std::clamp<int64_t>(centre - 128, 0, (prescaled - 1) * 256);
    const int64_t left = u / 256;
    const int64_t right = std::min(left + 1, prescaled - 1);
    Tap& t = result[static_cast<size_t>(o)];
    t.a = static_cast<int>(left / factor);
    t.b = static_cast<int>(right / factor);
    // Two prescaled pixels of the same page pixel need no mix, so the weight is dropped. It can
    // also be 0 with a and b different, which is why later code asks for the weight and not only
    // for a != b.
    t.weight = t.a == t.b ? 0 : static_cast<int>(u % 256);
  }
  return result;
}

// Rebuilds every table from the new size; the same size again costs nothing.
void SharpScaler::resize(PixelSize picture) {
  if (picture == size_) return;
  size_ = picture;
  const PixelSize factors = prescaleFactors({0, 0, picture.width, picture.height});
  const std::vector<Tap> columns = taps(picture.width, PAGE_WIDTH, factors.width);
  columnFrom_.resize(columns.size());
  columnWeight_.resize(columns.size());
  // With the width an exact multiple, output x has its centre at 256 * x + 128, so u is 256 * x
  // and the weight 0. The loop confirms this for each column before scaleRow may skip the tables.
  bool replicates = picture.width == PAGE_WIDTH * factors.width;
  for (size_t x = 0; x < columns.size(); ++x) {
    columnFrom_[x] = static_cast<uint16_t>(columns[x].a);
    columnWeight_[x] = static_cast<uint16_t>(columns[x].weight);
    replicates = replicates && columns[x].weight == 0;
  }
  replicate_ = replicates ? factors.width : 0;
  // Ranges start reversed, so the first output column to reach one sets both ends, and a page
  // column that none reaches stays with first > last.
  columnsOf_.assign(PAGE_WIDTH, Range{picture.width, -1});
  const auto reach = [this](int c, int x) {
    Range& r = columnsOf_[static_cast<size_t>(c)];
    r.first = std::min(r.first, x);
    r.last = std::max(r.last, x);
  };
  for (int x = 0; x < picture.width; ++x) {
    const Tap& t = columns[static_cast<size_t>(x)];
    reach(t.a, x);
    if (t.weight != 0) reach(t.b, x);
  }
  rows_ = taps(picture.height, PAGE_HEIGHT, factors.height);
  rowsOf_.assign(PAGE_HEIGHT, Range{picture.height, -1});
  for (int y = 0; y < picture.height; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    // An unmixed row lists its one page row twice, which changes nothing in a minimum and a
    // maximum.
    for (const int r : {t.a, t.weight != 0 ? t.b : t.a}) {
      Range& reached = rowsOf_[static_cast<size_t>(r)];
      reached.first = std::min(reached.first, y);
      reached.last = std::max(reached.last, y);
    }
  }
  mixedRow_.assign(PAGE_WIDTH, 0);
}

// `pageRow` starts at page column 0, be it a row of the page or the mixed row, while `at` already
// stands for output column x0.
template <typename Kernels>
[[gnu::always_inline]] inline void SharpScaler::scaleRow(const uint32_t* pageRow, uint32_t* at,
                                                         int x0, int x1) const {
  if (replicate_ == 2) {  // the usual 1280-wide picture; x0 is even
    // With x0 = 6 and x1 = 9 the source moves on to page column 3 and columns 0..1 are doubled,
    // four pixels from at[0].
    Kernels::doubleRow(pageRow + x0 / 2, at, 0, x1 / 2 - x0 / 2);
    return;
  }
  if (replicate_ > 0) {  // x0 and x1 bound whole page pixels
    // Were x0 inside a page pixel, the first fill would start before `at`.
    for (int c = x0 / replicate_; c <= x1 / replicate_; ++c)
      std::fill_n(at + (c * replicate_ - x0), replicate_, pageRow[c]);
    return;
  }
  for (int x = x0; x <= x1; ++x) {
    const uint32_t w = columnWeight_[static_cast<size_t>(x)];
    const uint32_t* p = pageRow + columnFrom_[static_cast<size_t>(x)];
    // p[1] is read only when it has a weight; the last page column never has one to its right, so
    // nothing past the row is touched.
    at[x - x0] = w == 0 ? p[0] : blend(p[0], p[1], w);
  }
}

namespace {

// Two rows' runs, each ordered left to right, as one ordered list of disjoint runs.
void mergeRuns(const ColumnSpan* a, const ColumnSpan* aEnd, const ColumnSpan* b,
               const ColumnSpan* bEnd, std::vector<ColumnSpan>& out) {
  // The list is cleared but keeps its memory for the next row; neither input may lie in it.
  out.clear();
  while (a != aEnd || b != bEnd) {
    const ColumnSpan next = (b == bEnd || (a != aEnd && a->first <= b->first)) ? *a++ : *b++;
    // Runs that merely touch are joined too: 2..4 and 5..7 become 2..7, while 2..4 and 6..7 stay
    // apart. The maximum below keeps the end when the next run lies wholly inside the last one.
    if (!out.empty() && next.first <= out.back().last + 1) {
      out.back().last = std::max(out.back().last, next.last);
    } else {
      out.push_back(next);
    }
  }
}

// Rows must come from top to bottom, as only the last band can grow. A band is the bounding box of
// its rows: columns 10..19 on row 4, then 30..39 on row 5, give x 10, width 30, height 2, so it
// can hold pixels that were not written.
void addToBands(std::vector<PixelRect>& bands, int y, int x0, int x1) {
  if (!bands.empty()) {
    PixelRect& b = bands.back();
    if (b.y + b.height == y) {
      // Taken before b.x moves, since the old right edge is worked out from it.
      const int right = std::max(b.x + b.width, x1 + 1);
      b.x = std::min(b.x, x0);
      b.width = right - b.x;
      ++b.height;
      return;
    }
  }
  bands.push_back({x0, y, x1 - x0 + 1, 1});
}

}  // namespace

// A full picture is a change of everything; the set that says so is filled at the first call and
// kept.
void SharpScaler::scale(const uint32_t* page, uint32_t* out, int pitch) {
  if (all_.empty()) all_.all();
  scaleChanged(page, all_, out, pitch);
}

// The reach runs from the first column's first output to the last column's last, seam pixels
// included. With two page pixels over three outputs, column 0 reaches 0..1 and column 1 reaches
// 1..2.
[[gnu::always_inline]] inline ColumnSpan SharpScaler::outputColumns(ColumnSpan span) const {
  ColumnSpan x{columnsOf_[static_cast<size_t>(span.first)].first,
               columnsOf_[static_cast<size_t>(span.last)].last};
  if (x.first > x.last) x = {0, size_.width - 1};  // a picture narrower than the page
  return x;
}

// Handles one output row in three ways: a single page row goes straight to scaleRow, a doubled
// width mixes and doubles in one kernel, and other widths mix into mixedRow_ first.
template <typename Kernels>
[[gnu::always_inline]] inline void SharpScaler::scaleSpan(const uint32_t* page, const Tap& t,
                                                          ColumnSpan span, ColumnSpan x,
                                                          uint32_t* at) {
  if (t.weight == 0) {
    scaleRow<Kernels>(page + t.a * PAGE_WIDTH, at, x.first, x.last);
    return;
  }
  if (replicate_ == 2) {
    const int c = x.first / 2;
    Kernels::blendDoubleRow(page + t.a * PAGE_WIDTH + c, page + t.b * PAGE_WIDTH + c, at, 0,
                            x.last / 2 - c, static_cast<uint32_t>(t.weight));
    return;
  }
  // Mixing the two page rows first and scaling the mix is the same filter, on fewer pixels.
  const int c0 = span.first == 0 ? 0 : span.first - 1;
  // Seam pixels at the ends of the span also take from the page column next to it, so the mix is
  // one column wider on each side, within the page.
  const int c1 = std::min(span.last + 1, PAGE_WIDTH - 1);
  // The mix is stored at its own page columns, so scaleRow can read it like a page row; entries
  // outside c0..c1 are left over from earlier mixes.
  Kernels::blendRows(page + t.a * PAGE_WIDTH + c0, page + t.b * PAGE_WIDTH + c0,
                     mixedRow_.data() + c0, static_cast<size_t>(c1 - c0 + 1),
                     static_cast<uint32_t>(t.weight));
  scaleRow<Kernels>(mixedRow_.data(), at, x.first, x.last);
}

std::vector<PixelRect> SharpScaler::scaleChanged(const uint32_t* page, const PageChanges& changes,
                                                 uint32_t* out, int pitch) {
  if (SHUFFLES) return scaleChangedShuffling(page, changes, out, pitch);
  return scaleChangedWith<PlainKernels>(page, changes, out, pitch);
}

// Every output row is visited, but one whose page rows have no changed run is passed over, so
// `out` must still hold the picture of the page before.
template <typename Kernels>
[[gnu::always_inline]] inline std::vector<PixelRect> SharpScaler::scaleChangedWith(
    const uint32_t* page, const PageChanges& changes, uint32_t* out, int pitch) {
  std::vector<PixelRect> bands;
  auto* row = reinterpret_cast<uint8_t*>(out);
  // The row above when it was made from the same single page row: its pixels are this row's.
  const uint32_t* copyFrom = nullptr;
  int copiedPageRow = -1;
  for (int y = 0; y < size_.height; ++y, row += pitch) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    auto* dst = reinterpret_cast<uint32_t*>(row);
    const ColumnSpan* begin = changes.rowBegin(t.a);
    const ColumnSpan* end = changes.rowEnd(t.a);
    const bool blended = t.weight != 0 && t.b != t.a;
    if (blended) {
      // A blended row is reached by the changes of both its page rows: their union.
      const ColumnSpan* otherBegin = changes.rowBegin(t.b);
      const ColumnSpan* otherEnd = changes.rowEnd(t.b);
      // When just one of the two page rows changed, its runs are used where they lie; merging is
      // needed only for both. The merged runs last until the next merge, which is long enough for
      // this row.
      if (begin == end) {
        begin = otherBegin;
        end = otherEnd;
      } else if (otherBegin != otherEnd) {
        mergeRuns(begin, end, otherBegin, otherEnd, merged_);
        begin = merged_.data();
        end = begin + merged_.size();
      }
    }
    if (begin == end) {
      // Nothing was written here, so the next row has nothing to copy from.
      copyFrom = nullptr;
      continue;
    }
    int x0 = INT32_MAX, x1 = -1;
    if (!blended && copyFrom != nullptr && copiedPageRow == t.a) {
      // The same page row means the same runs, so the pixels copied are just those written one row
      // up.
      for (const ColumnSpan* s = begin; s != end; ++s) {
        const ColumnSpan x = outputColumns(*s);
        std::memcpy(dst + x.first, copyFrom + x.first,
                    static_cast<size_t>(x.last - x.first + 1) * sizeof(uint32_t));
        x0 = std::min(x0, x.first);
        x1 = std::max(x1, x.last);
      }
    } else {
      for (const ColumnSpan* s = begin; s != end; ++s) {
        const ColumnSpan x = outputColumns(*s);
        scaleSpan<Kernels>(page, t, *s, x, dst + x.first);
        x0 = std::min(x0, x.first);
        x1 = std::max(x1, x.last);
      }
    }
    // Only a row made from a single page row can be repeated; a blended one is no source for the
    // next.
    copyFrom = blended ? nullptr : dst;
    copiedPageRow = t.a;
    addToBands(bands, y, x0, x1);
  }
  return bands;
}

// The block must lie within the page, as its columns and rows index the tables directly.
PixelRect SharpScaler::blockReach(PixelRect block) const {
  if (block.width <= 0 || block.height <= 0) return {};
  const ColumnSpan x = outputColumns({block.x, block.x + block.width - 1});
  int y0 = INT_MAX, y1 = -1;
  // All rows are asked, not just the first and last: in a picture lower than the page some reach
  // no output row, and their reversed ranges leave y0 and y1 giving an empty result if no row
  // counts.
  for (int r = block.y; r < block.y + block.height; ++r) {
    y0 = std::min(y0, rowsOf_[static_cast<size_t>(r)].first);
    y1 = std::max(y1, rowsOf_[static_cast<size_t>(r)].last);
  }
  if (y0 > y1) return {};
  return {x.first, y0, x.last - x.first + 1, y1 - y0 + 1};
}

void SharpScaler::scaleBlock(const uint32_t* page, PixelRect block, PixelRect reach, uint32_t* at,
                             int pitch) {
  if (SHUFFLES) {
    scaleBlockShuffling(page, block, reach, at, pitch);
  } else {
    scaleBlockWith<PlainKernels>(page, block, reach, at, pitch);
  }
}

// `reach` has to be what blockReach gave for this block at the present size. An empty one has no
// height, so nothing is written.
template <typename Kernels>
[[gnu::always_inline]] inline void SharpScaler::scaleBlockWith(const uint32_t* page,
                                                               PixelRect block, PixelRect reach,
                                                               uint32_t* at, int pitch) {
  const ColumnSpan span{block.x, block.x + block.width - 1};
  const ColumnSpan x{reach.x, reach.x + reach.width - 1};
  auto* row = reinterpret_cast<uint8_t*>(at);
  const uint32_t* copyFrom = nullptr;  // the row above, when made from the same single page row
  for (int y = reach.y; y < reach.y + reach.height; ++y, row += pitch) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    // Unlike in scaleChangedWith, the row already starts at the reach's left column, so no x
    // offset is added.
    auto* dst = reinterpret_cast<uint32_t*>(row);
    const bool single = t.weight == 0 || t.a == t.b;
    // copyFrom is null on the first row, so y - 1 is looked up only from the second on and stays
    // within the reach.
    if (single && copyFrom != nullptr && rows_[static_cast<size_t>(y - 1)].a == t.a) {
      std::memcpy(dst, copyFrom, static_cast<size_t>(reach.width) * sizeof(uint32_t));
    } else {
      scaleSpan<Kernels>(page, t, span, x, dst);
    }
    copyFrom = single ? dst : nullptr;
  }
}

#if defined(__SSE2__)
// Flattened: the kernels, built for SSSE3, can only be taken into a caller built for it.
[[gnu::target("ssse3"), gnu::flatten]] std::vector<PixelRect> SharpScaler::scaleChangedShuffling(
    const uint32_t* page, const PageChanges& changes, uint32_t* out, int pitch) {
  return scaleChangedWith<scaler_kernels::Ssse3Kernels>(page, changes, out, pitch);
}
[[gnu::target("ssse3"), gnu::flatten]] void SharpScaler::scaleBlockShuffling(
    const uint32_t* page, PixelRect block, PixelRect reach, uint32_t* at, int pitch) {
  scaleBlockWith<scaler_kernels::Ssse3Kernels>(page, block, reach, at, pitch);
}
#else
// SHUFFLES is false in this build, so the public calls do not come here; the class still declares
// both functions, and they get the plain kernels.
std::vector<PixelRect> SharpScaler::scaleChangedShuffling(const uint32_t* page,
                                                          const PageChanges& changes, uint32_t* out,
                                                          int pitch) {
  return scaleChangedWith<PlainKernels>(page, changes, out, pitch);
}
void SharpScaler::scaleBlockShuffling(const uint32_t* page, PixelRect block, PixelRect reach,
                                      uint32_t* at, int pitch) {
  scaleBlockWith<PlainKernels>(page, block, reach, at, pitch);
}
#endif

void SharpScaler::prefetchBlock(const uint32_t* page, PixelRect block) {
  if (block.width <= 0 || block.height <= 0) return;
  // Columns one either side too, for the mixed rows of a picture that is no whole multiple.
  const int x0 = std::max(block.x - 1, 0);
  const int x1 = std::min(block.x + block.width, PAGE_WIDTH - 1);
  const int y1 = std::min(block.y + block.height, PAGE_HEIGHT - 1);
  // y1 is included: a block at row 10 with height 4 asks for rows 9 to 14. Only the lines at the
  // two ends of each row are asked for, so the middle of a wide block is not.
  for (int y = std::max(block.y - 1, 0); y <= y1; ++y) {
    const uint32_t* row = page + static_cast<ptrdiff_t>(y) * PAGE_WIDTH;
    __builtin_prefetch(row + x0);
    __builtin_prefetch(row + x1);  // the same line mostly, and then as cheap as a load
  }
}

}  // namespace xmas
