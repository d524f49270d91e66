/*
 * Keeps the next tick's instant as whole frames plus a remainder in clock units, so repeated
 * addition loses nothing. The constructor makes the first tick pending; each tickRan() counts one
 * and moves on.
 */
#include "machine/tick_timing.h"

#include <algorithm>

#include "machine/machine_shape.h"

namespace xmas {

TickTiming::TickTiming(int sampleRate)
    : wholeFramesPerTick_(uint64_t{PLAYER_TICK_DIVISOR} * static_cast<uint64_t>(sampleRate) /
                          TIMER_CLOCK_HZ),
      fractionPerTick_(uint64_t{PLAYER_TICK_DIVISOR} * static_cast<uint64_t>(sampleRate) %
                       TIMER_CLOCK_HZ) {
  stepTick();
}

void TickTiming::stepTick() {
  nextWhole_ += wholeFramesPerTick_;
  nextFraction_ += fractionPerTick_;
  // Both fractions are below the clock rate, so one carry is enough. At 48 kHz a tick is 82 frames
  // and 463240 units: the third sum, 1389720, carries to leave 246 frames and 196540.
  if (nextFraction_ >= TIMER_CLOCK_HZ) {
    nextFraction_ -= TIMER_CLOCK_HZ;
    ++nextWhole_;
  }
}

uint32_t TickTiming::framesUntilNextTick() const {
  // Rounds up to the first frame not before the instant. advance() drops passed ticks, which keeps
  // this subtraction from wrapping.
  const uint64_t tickFrame = nextWhole_ + (nextFraction_ > 0 ? 1 : 0);
  return static_cast<uint32_t>(tickFrame - frames_);
}

void TickTiming::advance(uint32_t frames) {
  frames_ += frames;
  while (nextWhole_ + (nextFraction_ > 0 ? 1 : 0) < frames_) tickRan();
}

void TickTiming::tickRan() {
  ++ticks_;
  stepTick();
}

uint64_t TickTiming::frameOfTick(uint64_t k, int sampleRate) {
  const uint64_t n = k * PLAYER_TICK_DIVISOR * static_cast<uint64_t>(sampleRate);
  return (n + TIMER_CLOCK_HZ - 1) / TIMER_CLOCK_HZ;
}

}  // namespace xmas
