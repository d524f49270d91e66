#include "machine/pointer_driver.h"

#include <algorithm>

namespace xmas {

void PointerDriver::service(MouseRegisters& r) {
  // Nobody answers: the registers come back as they went in, so a reset reads 0.
  if (!present_) return;
  switch (r.ax) {
    case 0:
      r.ax = 0xFFFF;
      r.bx = 2;
      showCount_ = -1;
      unseenPresses_ = 0;
      x_ = PAGE_WIDTH / 2;
      y_ = PAGE_HEIGHT / 2;
      break;
    case 1:
      showCount_ = std::min(0, showCount_ + 1);
      break;
    case 2:
      --showCount_;
      break;
    case 3:
      r.bx = buttons_ | unseenPresses_;
      unseenPresses_ = 0;
      r.cx = static_cast<uint16_t>(x_);
      r.dx = static_cast<uint16_t>(y_);
      break;
    case 4:
      // The driver reads the coordinates as signed words.
      moveTo(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      break;
    default:
      break;
  }
}

void PointerDriver::moveTo(int x, int y) {
  x_ = std::clamp(x, 0, PAGE_WIDTH - 1);
  y_ = std::clamp(y, 0, PAGE_HEIGHT - 1);
}

void PointerDriver::setButton(int button, bool down) {
  const auto bit = static_cast<uint16_t>(1u << button);
  buttons_ = static_cast<uint16_t>(down ? buttons_ | bit : buttons_ & ~bit);
  if (down) unseenPresses_ |= bit;
}

}  // namespace xmas
