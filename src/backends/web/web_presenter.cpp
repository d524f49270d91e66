#include "backends/web/web_presenter.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/web/portable/prescale.h"
#include "backends/web/portable/put_rectangles.h"
#include "backends/web/web_page_calls.h"

namespace xmas {

namespace {
constexpr double FRAME_MS = 1000.0 / 60;
}  // namespace

WebPresenter::WebPresenter() {
  layOut();
}

void WebPresenter::listen(bool on) {
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, on ? this : nullptr, false,
                                 on ? &WebPresenter::onResize : nullptr);
}

void WebPresenter::layOut() {
  double viewport[3] = {};  // CSS width and height, device pixels per CSS pixel
  xmas_web_viewport(viewport);
  ratio_ = std::max(viewport[2], 0.25);
  picture_ = letterbox(static_cast<int>(std::lround(viewport[0] * ratio_)),
                       static_cast<int>(std::lround(viewport[1] * ratio_)));
  layoutChanged_ = true;
}

EM_BOOL WebPresenter::onResize(int, const EmscriptenUiEvent*, void* self) {
  static_cast<WebPresenter*>(self)->layOut();
  return false;
}

bool WebPresenter::show(const DisplayView& view) {
  view_ = view;
  if (cardShown_) return false;
  cardShown_ = true;
  layoutChanged_ = true;
  return true;
}

// At most one frame per display refresh, and only what changed; a hidden tab gets none.
void WebPresenter::presentIfDue() {
  if (!cardShown_ || !view_.palette) return;
  const double now = emscripten_get_now();
  if (now - lastPresentMs_ < FRAME_MS) return;
  if (!xmas_web_visible()) return;  // a hidden tab catches up when shown
  const PixelSize f = prescaleFactors(picture_);
  const int shownWidth = PAGE_WIDTH * f.width;
  if (f.width != factors_.width || f.height != factors_.height) {
    factors_ = f;
    shown_.assign(static_cast<size_t>(shownWidth) * PAGE_HEIGHT * f.height, 0);
    layoutChanged_ = true;
  }
  const bool whole =
      layoutChanged_ || std::memcmp(shownPalette_, view_.palette, sizeof shownPalette_) != 0;
  const PageChanges& found = changes_.take(view_, whole);
  if (found.empty()) return;
  std::vector<PixelRect> changes;
  if (whole) {
    changes.push_back({0, 0, PAGE_WIDTH, PAGE_HEIGHT});
  } else {
    changes = xmas_web::changedBlocks(found);
  }
  lastPresentMs_ = now;
  layoutChanged_ = false;
  std::memcpy(shownPalette_, view_.palette, sizeof shownPalette_);
  // Only what changed is prescaled: the rest of shown_ still holds what the canvas shows, so a
  // put may reach beyond it.
  xmas_web::prescaleChanges(found, changes_.argb(), f, shown_.data());
  changes = xmas_web::rectanglesToPut(changes);
  rects_.clear();
  for (const PixelRect& r : changes) rects_.insert(rects_.end(), {r.x, r.y, r.width, r.height});
  xmas_web_present(reinterpret_cast<const uint8_t*>(shown_.data()), rects_.data(),
                   static_cast<int>(changes.size()), picture_.x, picture_.y, picture_.width,
                   picture_.height, f.width, f.height, ratio_);
}

}  // namespace xmas
