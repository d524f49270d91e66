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

// Changed plane bytes this close together are one run: a run costs more than the few pixels
// between.
constexpr int RUN_GAP_BYTES = 2;
// Changed pixels this close together are one run, for runs in pixels: a flake's neighbours in
// the same byte or the next are cheaper sent along than sent apart.
constexpr int RUN_GAP_PIXELS = 8;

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

namespace {

// How many of the rectangles made last a new one may be joined with: they start on the rows
// just above it, where a flake's other half is.
constexpr size_t JOIN_REACH = 8;

int64_t area(const PixelRect& r) {
  return int64_t{r.width} * r.height;
}

PixelRect boundingBox(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void PageChanges::blocks(int slack, std::vector<PixelRect>& out) const {
  out.clear();
  for (const PixelRect& r : rectangles()) {
    bool joined = false;
    for (size_t k = out.size(); k > 0 && out.size() - k < JOIN_REACH && !joined; --k) {
      PixelRect& other = out[k - 1];
      const PixelRect box = boundingBox(other, r);
      if (area(box) - area(other) - area(r) > slack) continue;
      other = box;
      joined = true;
    }
    if (!joined) out.push_back(r);
  }
}

ChangeFinder::ChangeFinder(RunUnit unit)
    : unit_(unit),
      planes_(size_t{PLANE_COUNT} * PLANE_USED_BYTES),
      argb_(size_t{PAGE_WIDTH} * PAGE_HEIGHT) {}

const PageChanges& ChangeFinder::take(const DisplayView& view, bool all) {
  all = all || view.damage == nullptr || view.damage->all() || view.planes[0] != shownPlane_ ||
        std::memcmp(palette_, view.palette, PALETTE_BYTES) != 0;
  if (all) {
    takeAll(view);
  } else {
    changes_.clear();
    for (int y = 0; y < PAGE_HEIGHT; ++y)
      if (view.damage->rowTouched(y)) takeRow(view, y);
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
  for (int p = 0; p < PLANE_COUNT; ++p)
    std::memcpy(planes_.data() + size_t{PLANE_USED_BYTES} * p, view.planes[p], PLANE_USED_BYTES);
  std::memcpy(palette_, view.palette, PALETTE_BYTES);
  colours_.reset();
  shownPlane_ = view.planes[0];
  pageToArgb(view, argb_.data());
  changes_.all();
}

// The marked bytes that really differ from those last taken, into the snapshot and through the
// palette, as runs of whole bytes or of the changed pixels themselves.
void ChangeFinder::takeRow(const DisplayView& view, int y) {
  const size_t rowStart = static_cast<size_t>(y) * PLANE_STRIDE;
  const bool inPixels = unit_ == RunUnit::Pixels;
  const int gap = inPixels ? RUN_GAP_PIXELS : RUN_GAP_BYTES;
  std::optional<ColumnSpan> run;  // in bytes or in pixels
  const auto finish = [&] {
    if (!run) return;
    const int firstByte = inPixels ? run->first / 8 : run->first;
    const int lastByte = inPixels ? run->last / 8 : run->last;
    if (!colours_) colours_.emplace(palette_);
    pagePixelsToArgb(view, *colours_, y * PAGE_WIDTH + firstByte * 8,
                     (lastByte - firstByte + 1) * 8, argb_.data());
    changes_.add(y, inPixels ? *run : ColumnSpan{firstByte * 8, lastByte * 8 + 7});
    run.reset();
  };
  view.damage->forEachRun(y, [&](int first, int last) {
    for (int k = first; k <= std::min(last, PLANE_STRIDE - 1); ++k) {
      const size_t at = rowStart + static_cast<size_t>(k);
      uint8_t differs = 0;
      for (int p = 0; p < PLANE_COUNT; ++p) {
        uint8_t& kept = planes_[size_t{PLANE_USED_BYTES} * p + at];
        differs |= static_cast<uint8_t>(kept ^ view.planes[p][at]);
        kept = view.planes[p][at];
      }
      if (differs == 0) continue;
      // Bit 7 is the byte's leftmost pixel.
      const ColumnSpan found = inPixels ? ColumnSpan{k * 8 + std::countl_zero(differs),
                                                     k * 8 + 7 - std::countr_zero(differs)}
                                        : ColumnSpan{k, k};
      if (run && found.first - run->last > gap) finish();
      if (!run) run = ColumnSpan{found.first, found.first};
      run->last = found.last;
    }
  });
  finish();
}

}  // namespace xmas
