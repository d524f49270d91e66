#pragma once
// A wake-up for the card flow's wait from another thread (the tick, on a play event): an
// eventfd the wait watches beside the display's connection. Raising it is a write of eight
// bytes, safe from any thread; it asks nothing of the window system.

namespace xmas {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // -1 when the system gave no eventfd: the wait then ends only on time or the display.
  int descriptor() const { return descriptor_; }
  void raise();
  // Clears a raised signal; true when it was raised.
  bool take();

 private:
  int descriptor_ = -1;
};

}  // namespace xmas
