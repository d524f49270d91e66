#pragma once
// What a host gives the card of time: the clock, the waits of its loops, and the player's
// timer tick.

#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

class HostClock {
 public:
  virtual TimeOfDay timeOfDay() = 0;
  // A steady clock for pacing the snow, in microseconds from an arbitrary start.
  virtual int64_t steadyMicroseconds() = 0;

  // Called in every pass of every waiting loop: sleeps about a millisecond in a window,
  // advances the virtual clock by 1 ms headless.
  virtual void idle() = 0;
  // The same pass of a loop that knows when it is next due (a steadyMicroseconds() value): a
  // window sleeps until then or until an event comes. By default one idle().
  virtual void idleUntil(int64_t /*dueMicroseconds*/) { idle(); }
  // How long past its time a paced pass may wait: 0 while the card can be seen. Where nobody
  // sees it, passes may gather: the loop then sleeps that much longer and runs those that fell
  // due back to back, so that it wakes less often and the snow stays where it would have been.
  virtual int64_t passSlackMicroseconds() { return 0; }
  // Called on the tick's context when the tick has left work for the card flow (the play event
  // was signalled), so that a sleeping idle wakes for it.
  virtual void wakeCardFlow() {}

  // The timer tick. takeTick starts calling handler(context) at the player rate; releaseTick
  // stops it (it may be called from inside the handler). holdTick/letTickRun bracket every
  // change the card flow makes to what the handler shares; they nest and may be called from
  // the handler itself.
  virtual void takeTick(TickHandler handler, void* context) = 0;
  virtual void releaseTick() = 0;
  virtual void holdTick() = 0;
  virtual void letTickRun() = 0;

 protected:
  ~HostClock() = default;
};

// Holds the tick off for the lifetime of the guard.
class TickHold {
 public:
  explicit TickHold(HostClock& clock) : clock_(clock) { clock_.holdTick(); }
  ~TickHold() { clock_.letTickRun(); }
  TickHold(const TickHold&) = delete;
  TickHold& operator=(const TickHold&) = delete;

 private:
  HostClock& clock_;
};

}  // namespace xmas
