#pragma once
// The pointer driver both backends answer with: functions 0..4 with the register contract of
// the PC driver, over a pointer that the window or the input script moves and clicks.

#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

class PointerDriver {
 public:
  // Without a driver, every call leaves the registers as they were (function 0 answers 0).
  explicit PointerDriver(bool present) : present_(present) {}

  void service(MouseRegisters& registers);

  // What the user does: the position is kept on the page.
  void moveTo(int x, int y);
  // 0 left, 1 right. A press is latched until a status read has seen it, so a click whose
  // press and release both come before the card looks is still read once as down.
  void setButton(int button, bool down);

  int showCount() const { return showCount_; }  // visible at 0
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  bool present_;
  int showCount_ = -1;
  int x_ = PAGE_WIDTH / 2;
  int y_ = PAGE_HEIGHT / 2;
  uint16_t buttons_ = 0;
  uint16_t unseenPresses_ = 0;
};

}  // namespace xmas
