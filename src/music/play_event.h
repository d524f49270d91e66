#pragma once
// The play event: the player signals it on the timer tick when the queue runs low, and the
// card flow's next pollEvents runs its handler between two of the card's steps.

#include <atomic>
#include <cstdint>
#include <functional>

namespace xmas {

struct PlayEvent {
  // Read by the tick.
  std::atomic<int16_t> threshold{1};
  std::atomic<bool> signallingEnabled{false};
  // Set by the tick, taken by pollEvents.
  std::atomic<bool> signalled{false};

  // The card flow's own.
  std::function<void()> handler;
  bool on = false;
  bool stopped = false;
  bool pending = false;
  bool scheduled = false;
  bool ending = false;  // the program has begun to end: no more deliveries
};

// Threshold 1..32, else "Illegal function call" and nothing changes.
void armPlayEvent(PlayEvent& event, int16_t threshold, std::function<void()> handler);
void playEventOn(PlayEvent& event);
void playEventStop(PlayEvent& event);
void playEventOff(PlayEvent& event);
// Runs the handler when an event is due; at most one run per call.
void pollEvents(PlayEvent& event);

}  // namespace xmas
