#include "machine/virtual_clock.h"

#include <algorithm>

#include "machine/tick_timing.h"

namespace xmas {

namespace {

constexpr int64_t DAY_MS = 86400 * 1000;

}  // namespace

TimeOfDay VirtualClock::timeOfDay() const {
  const TimeOfDay& c = start_;
  const int64_t start =
      ((int64_t{c.hours} * 60 + c.minutes) * 60 + c.seconds) * 1000 + int64_t{c.hundredths} * 10;
  const int64_t ms = (start + milliseconds_) % DAY_MS;
  return TimeOfDay{static_cast<uint8_t>(ms / 3600000), static_cast<uint8_t>(ms / 60000 % 60),
                   static_cast<uint8_t>(ms / 1000 % 60), static_cast<uint8_t>(ms / 10 % 100)};
}

// Tick k falls at k * 2048 / 1193180 s. A tick due while the card holds it off waits for the
// next millisecond, as a masked timer interrupt waits for the mask to clear.
void VirtualClock::passMillisecond() {
  ++milliseconds_;
  while (holdDepth_ == 0 && (ticks_ + 1) * PLAYER_TICK_DIVISOR * 1000 <=
                                static_cast<uint64_t>(milliseconds_) * TIMER_CLOCK_HZ) {
    ++ticks_;
    if (!handler_) continue;
    runningTick_ = ticks_;
    handler_(context_);
    runningTick_ = 0;
  }
}

void VirtualClock::takeTick(TickHandler handler, void* context) {
  handler_ = handler;
  context_ = context;
}

void VirtualClock::releaseTick() {
  handler_ = nullptr;
  context_ = nullptr;
}

// Inside a tick, the change lands on the tick's own frame; elsewhere on the current
// millisecond's.
uint64_t VirtualClock::changeFrame(int sampleRate) const {
  if (runningTick_ != 0) return TickTiming::frameOfTick(runningTick_, sampleRate);
  return millisecondFrame(sampleRate);
}

uint64_t VirtualClock::settledFrame(int sampleRate) const {
  return std::min(millisecondFrame(sampleRate), TickTiming::frameOfTick(ticks_ + 1, sampleRate));
}

uint64_t VirtualClock::millisecondFrame(int sampleRate) const {
  return static_cast<uint64_t>(milliseconds_) * static_cast<uint64_t>(sampleRate) / 1000;
}

}  // namespace xmas
