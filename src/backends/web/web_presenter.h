#pragma once
// The card's page on the shown canvas: at most one frame per display refresh, and only what
// changed. The changed pixels are prescaled by whole factors into a page kept in the card's
// memory and put from there onto the canvas, which the browser stretches linearly to 4:3,
// letterboxed on black; nothing is presented while the tab is hidden.

#include <emscripten/html5.h>

#include <cstdint>
#include <vector>

#include "machine/page_pixels.h"
#include "present/change_finder.h"
#include "present/window_geometry.h"

namespace xmas {

class WebPresenter {
 public:
  WebPresenter();
  // Follows the window's size while on.
  void listen(bool on);
  // The card's shown page; true when the card was not shown before (the text screen or
  // nothing was).
  bool show(const DisplayView& view);
  // The text screen replaces the card.
  void hide() { cardShown_ = false; }
  bool cardShown() const { return cardShown_; }
  void presentIfDue();

  // Where the page is shown, in device pixels, and how many of them make a CSS pixel.
  const PixelRect& picture() const { return picture_; }
  double ratio() const { return ratio_; }

 private:
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);
  void layOut();

  bool cardShown_ = false;
  DisplayView view_{};
  std::vector<uint32_t> shown_;  // the page prescaled by factors_: what the shown canvas holds
  PixelSize factors_{};
  ChangeFinder changes_;  // what the card drew since the last present
  uint8_t shownPalette_[16] = {};
  std::vector<int> rects_;  // x, y, width, height of each change
  double lastPresentMs_ = -1e9;
  bool layoutChanged_ = true;
  PixelRect picture_{};
  double ratio_ = 1.0;
};

}  // namespace xmas
