#pragma once
// The page a host shows: the card mode's pages, or the text screen.

#include "machine/machine_shape.h"

namespace xmas {

class HostScreen {
 public:
  // showCard(view) enters or updates the card mode's output; showText(cells) is the text mode
  // (the window, if any, closes). Both may be called again at any time.
  virtual void showCard(const DisplayView& view) = 0;
  virtual void showText(const TextCells& cells, int cursorRow, int cursorColumn) = 0;

 protected:
  ~HostScreen() = default;
};

}  // namespace xmas
