/*
 * Keeps one ARGB frame up to date by scaling the changed parts of a page into its letterboxed
 * place, or by filling it with black. The black flag links the two: it avoids repeated fills and
 * forces a full redraw afterwards.
 */
#include "present/video_frame.h"

#include <algorithm>
#include <cstddef>

namespace xmas {

namespace {
constexpr uint32_t BLACK = 0xFF000000u;
}

VideoFrame::VideoFrame(int width, int height)
    : width_(width),
      height_(height),
      place_(letterbox(width, height)),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), BLACK) {
  scaler_.resize({place_.width, place_.height});
}

bool VideoFrame::show(const DisplayView* view) {
  if (view == nullptr || view->palette == nullptr) {
    if (black_) return false;
    std::fill(pixels_.begin(), pixels_.end(), BLACK);
    black_ = true;
    return true;
  }
  // After black the whole page is drawn again; otherwise an unchanged page is the frame
  // already made.
  const PageChanges& changes = page_.take(*view, black_);
  // Cleared only after take has read it.
  black_ = false;
  if (changes.empty()) return false;
  uint32_t* picture = pixels_.data() + static_cast<size_t>(place_.y) * static_cast<size_t>(width_) +
                      static_cast<size_t>(place_.x);
  // The stride is the whole frame's row in bytes, not the picture's, so the side bars are stepped
  // over.
  scaler_.scaleChanged(page_.argb(), changes, picture, width_ * 4);
  return true;
}

}  // namespace xmas
