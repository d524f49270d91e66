/*
 * Carries a signal from the tick to the handler in stages: signalled is taken over as pending, and
 * pending becomes scheduled once the event is on, not stopped and has a handler. A stopped event
 * remembers its signal for a later playEventOn, while one that is off discards it.
 */
#include "music/play_event.h"

#include "common/errors.h"

namespace xmas {

namespace {
void enableSignallingIfOff(PlayEvent& e) {
  if (!e.on && !e.stopped) e.signallingEnabled = true;
}
}  // namespace

void armPlayEvent(PlayEvent& e, int16_t threshold, std::function<void()> handler) {
  if (threshold < 1 || threshold > 32) raise(ErrorCode::IllegalFunctionCall);
  e.threshold = threshold;
  e.handler = std::move(handler);
  if (e.on && e.pending) e.scheduled = true;
}

void playEventOn(PlayEvent& e) {
  // Must precede the assignments below, because it tests the old state.
  enableSignallingIfOff(e);
  e.on = true;
  e.stopped = false;
  if (e.pending && e.handler) e.scheduled = true;
}

void playEventStop(PlayEvent& e) {
  enableSignallingIfOff(e);
  e.stopped = true;
  e.scheduled = false;
}

void playEventOff(PlayEvent& e) {
  e.signallingEnabled = false;
  e.on = false;
  e.stopped = false;
  e.pending = false;
  e.scheduled = false;
}

void pollEvents(PlayEvent& e) {
  // A plain load first: this runs at every step of the card, and the exchange is rarely needed.
  if (e.signalled.load(std::memory_order_relaxed) && e.signalled.exchange(false) &&
      (e.on || e.stopped)) {
    e.pending = true;
    if (e.on && !e.stopped && e.handler) e.scheduled = true;
  }
  if (!e.scheduled || e.ending) return;
  e.scheduled = false;
  e.pending = false;
  // Keeps a nested pollEvents from running the handler again; a signal taken meanwhile stays
  // pending.
  e.stopped = true;
  e.handler();
  if (e.on) e.stopped = false;
  if (e.pending && e.on && !e.stopped && e.handler) e.scheduled = true;
}

}  // namespace xmas
