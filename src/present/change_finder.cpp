#include "present/change_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "machine/page_damage.h"
#include "machine/page_pixels.h"

namespace xmas {

namespace {

constexpr size_t PALETTE_BYTES = 16;

// The four planes' bytes of one byte column, together: a change is found with one look at the
// snapshot's memory instead of four, a cache line apart at least.
static_assert(PLANE_COUNT == 4);
uint32_t planeBytes(const DisplayView& view, size_t at) {
  return uint32_t{view.planes[0][at]} | uint32_t{view.planes[1][at]} << 8 |
         uint32_t{view.planes[2][at]} << 16 | uint32_t{view.planes[3][at]} << 24;
}

// Changed plane bytes this close together are one run: a run costs more than the few pixels
// between.
constexpr int RUN_GAP_BYTES = 2;
// Changed pixels this close together are one run, for runs in pixels: a flake's neighbours in
// the same byte or the next are cheaper sent along than sent apart.
constexpr int RUN_GAP_PIXELS = 8;
// How many of the blocks made last a run may join: those that reach the rows just above it,
// where the rest of its flake is.
constexpr size_t JOIN_REACH = 8;
// How many marks ahead of the one compared a take asks for the memory of: enough for the
// memory to arrive in time, few enough that the requests do not queue.
constexpr size_t PREFETCH_AHEAD = 12;

}  // namespace

void PageChanges::clear() {
  spans_.clear();
  rowStart_.resize(PAGE_HEIGHT + 1);
  rowsDone_ = 0;
}

void PageChanges::all() {
  clear();
  for (int y = 0; y < PAGE_HEIGHT; ++y) add(y, {0, PAGE_WIDTH - 1});
}

void PageChanges::add(int row, ColumnSpan run) {
  // Rows up to this one start where the runs end so far; later rows have none yet.
  while (rowsDone_ <= row) rowStart_[static_cast<size_t>(rowsDone_++)] = spans_.size();
  spans_.push_back(run);
}

std::vector<PixelRect> PageChanges::rectangles() const {
  std::vector<PixelRect> out;
  std::vector<size_t> open;  // rectangles that reach the row above, left to right
  std::vector<size_t> next;
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    next.clear();
    size_t o = 0;
    for (const ColumnSpan* s = rowBegin(y); s != rowEnd(y); ++s) {
      while (o < open.size() && out[open[o]].x < s->first) ++o;
      PixelRect* above = o < open.size() ? &out[open[o]] : nullptr;
      if (above && above->x == s->first && above->width == s->last - s->first + 1) {
        ++above->height;
        next.push_back(open[o++]);
        continue;
      }
      out.push_back({s->first, y, s->last - s->first + 1, 1});
      next.push_back(out.size() - 1);
    }
    std::swap(open, next);
  }
  return out;
}

void PageChanges::blocks(int slack, std::vector<PixelRect>& out) const {
  out.clear();
  covered_.clear();  // per block, the changed pixels in it
  for (int y = 0; y < rowsDone_; ++y) {
    for (const ColumnSpan* s = rowBegin(y); s != rowEnd(y); ++s) {
      const int width = s->last - s->first + 1;
      bool joined = false;
      for (size_t k = out.size(); k > 0 && out.size() - k < JOIN_REACH; --k) {
        PixelRect& b = out[k - 1];
        // A block's rows end at this row or above it: joined, it reaches down to this row.
        const int x0 = std::min(b.x, s->first);
        const int boxWidth = std::max(b.x + b.width, s->last + 1) - x0;
        const int boxHeight = y - b.y + 1;
        if (boxWidth * boxHeight - covered_[k - 1] - width > slack) continue;
        b = {x0, b.y, boxWidth, boxHeight};
        covered_[k - 1] += width;
        joined = true;
        break;
      }
      if (joined) continue;
      out.push_back({s->first, y, width, 1});
      covered_.push_back(width);
    }
  }
}

ChangeFinder::ChangeFinder(RunUnit unit)
    : unit_(unit), kept_(PLANE_USED_BYTES), argb_(size_t{PAGE_WIDTH} * PAGE_HEIGHT) {}

const PageChanges& ChangeFinder::take(const DisplayView& view, bool all) {
  all = all || view.damage == nullptr || view.damage->all() || view.planes[0] != shownPlane_ ||
        std::memcmp(palette_, view.palette, PALETTE_BYTES) != 0;
  if (all) {
    takeAll(view);
  } else {
    takeMarked(view);
  }
  if (view.damage) view.damage->clear();
  return changes_;
}

bool ChangeFinder::pending(const DisplayView& view) const {
  if (view.damage == nullptr || view.damage->all() || view.planes[0] != shownPlane_ ||
      std::memcmp(palette_, view.palette, PALETTE_BYTES) != 0)
    return true;
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    if (view.damage->rowTouched(y)) return true;
  return false;
}

void ChangeFinder::takeAll(const DisplayView& view) {
  for (size_t at = 0; at < kept_.size(); ++at) kept_[at] = planeBytes(view, at);
  std::memcpy(palette_, view.palette, PALETTE_BYTES);
  colours_.reset();
  shownPlane_ = view.planes[0];
  pageToArgb(view, argb_.data());
  changes_.all();
}

// The marked bytes that really differ from those last taken, into the snapshot and through the
// palette (only those: the bytes between a run's changes are as they were), as runs of whole
// bytes or of the changed pixels themselves. The snapshot and the colours of a byte were last
// touched when it last changed, long out of the caches: all marks are listed first, so that
// each byte's memory is asked for while the bytes a few marks before it are compared.
void ChangeFinder::takeMarked(const DisplayView& view) {
  changes_.clear();
  marked_.clear();
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    const auto rowStart = static_cast<uint32_t>(y * PLANE_STRIDE);
    view.damage->forEachByte(y, [&](int k) {
      if (k < PLANE_STRIDE) marked_.push_back(rowStart + static_cast<uint32_t>(k));
    });
  }
  if (!colours_) colours_.emplace(palette_);
  const bool inPixels = unit_ == RunUnit::Pixels;
  const int gap = inPixels ? RUN_GAP_PIXELS : RUN_GAP_BYTES;
  int runRow = -1;  // the open run's row, its columns in bytes or in pixels
  int first = 0;
  int last = 0;
  const auto finish = [&] {
    if (runRow < 0) return;
    changes_.add(runRow, inPixels ? ColumnSpan{first, last} : ColumnSpan{first * 8, last * 8 + 7});
    runRow = -1;
  };
  const size_t count = marked_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + PREFETCH_AHEAD < count) {
      const uint32_t ahead = marked_[i + PREFETCH_AHEAD];
      __builtin_prefetch(&kept_[ahead]);
      __builtin_prefetch(&argb_[size_t{ahead} * 8], 1);
      for (const uint8_t* plane : view.planes) __builtin_prefetch(plane + ahead);
    }
    const uint32_t at = marked_[i];
    const uint32_t now = planeBytes(view, at);
    const uint32_t changed = kept_[at] ^ now;
    if (changed == 0) continue;
    kept_[at] = now;
    // A byte column's eight pixels are the eight at its offset times eight.
    static_assert(PLANE_STRIDE * 8 == PAGE_WIDTH);
    octetToArgb(*colours_, now, &argb_[size_t{at} * 8]);
    const int y = static_cast<int>(at / PLANE_STRIDE);
    const int k = static_cast<int>(at % PLANE_STRIDE);
    const auto differs =
        static_cast<uint8_t>(changed | changed >> 8 | changed >> 16 | changed >> 24);
    // Bit 7 is the byte's leftmost pixel.
    const ColumnSpan found = inPixels ? ColumnSpan{k * 8 + std::countl_zero(differs),
                                                   k * 8 + 7 - std::countr_zero(differs)}
                                      : ColumnSpan{k, k};
    if (runRow >= 0 && (y != runRow || found.first - last > gap)) finish();
    if (runRow < 0) {
      runRow = y;
      first = found.first;
    }
    last = found.last;
  }
  finish();
}

}  // namespace xmas
