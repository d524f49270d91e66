#pragma once
// Card time that passes only when the card waits: one millisecond per pass of a waiting loop,
// the player's ticks run at their own times as it passes them, and the speaker's changes placed
// on the sample frames they fall on. The headless card, the recording host and the tests' fake
// all keep time by it, so the same run gives the same pages and samples in each.

#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

class VirtualClock {
 public:
  static constexpr TimeOfDay NOON{12, 0, 0, 0};

  explicit VirtualClock(TimeOfDay start = NOON) : start_(start) {}

  // The time of day at card time 0.
  void startAt(TimeOfDay start) { start_ = start; }
  int64_t milliseconds() const { return milliseconds_; }
  int64_t steadyMicroseconds() const { return milliseconds_ * 1000; }
  TimeOfDay timeOfDay() const;

  // One millisecond passes, and the ticks that fall due in it run.
  void passMillisecond();

  void takeTick(TickHandler handler, void* context);
  void releaseTick();
  void holdTick() { ++holdDepth_; }
  void letTickRun() { --holdDepth_; }
  int holdDepth() const { return holdDepth_; }

  // Player ticks whose time has come.
  uint64_t ticksPassed() const { return ticks_; }
  // The tick whose handler is running, else the last one passed.
  uint64_t currentTick() const { return runningTick_ != 0 ? runningTick_ : ticks_; }
  // The sample frame (at `sampleRate`) a change of the speaker made now lands on.
  uint64_t changeFrame(int sampleRate) const;
  // The frame up to which the sound can no longer change: neither the next tick nor the card
  // flow can place a change before it.
  uint64_t settledFrame(int sampleRate) const;
  // The frame of the current millisecond.
  uint64_t millisecondFrame(int sampleRate) const;

 private:
  TimeOfDay start_;
  int64_t milliseconds_ = 0;
  uint64_t ticks_ = 0;
  uint64_t runningTick_ = 0;  // the tick whose handler is running, 0 outside
  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  int holdDepth_ = 0;
};

}  // namespace xmas
