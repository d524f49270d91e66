#pragma once
// Sample-exact player ticks for an audio stream: tick k (k = 1, 2, ...) falls at
// k * 2048 / 1193180 s from the stream's start, that is on the first frame at or after that
// instant. The position is kept as a whole frame plus an exact fraction, so a stream of hours
// keeps every tick where it belongs.
//
// An audio callback renders its buffer with play(): the synthesiser between ticks, each tick run
// before the frame it falls on, so a tick's change of divisor lands on its own frame.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace xmas {

class TickTiming {
 public:
  explicit TickTiming(int sampleRate);

  // Frames to render before the next tick; 0: a tick falls on the next frame.
  uint32_t framesUntilNextTick() const;
  // Frames rendered. Ticks passed over without tickRan() are dropped (counted, never run).
  void advance(uint32_t frames);
  // The due tick has run (or was deliberately skipped): the next one becomes due.
  void tickRan();

  // Plays `frames` frames: render(n) for each stretch of n frames between ticks, runTick()
  // before the frame each tick falls on.
  template <typename RunTick, typename Render>
  void play(size_t frames, RunTick runTick, Render render) {
    playWhile(
        frames,
        [&runTick] {
          runTick();
          return true;
        },
        render);
  }

  // As play(), but stops right after a tick for which runTick() answers false, so that whoever
  // the tick left something for takes it before the next frame. Answers the frames played.
  template <typename RunTick, typename Render>
  size_t playWhile(size_t frames, RunTick runTick, Render render) {
    size_t played = 0;
    while (played < frames) {
      if (framesUntilNextTick() == 0) {
        const bool goOn = runTick();  // may change what render() produces
        tickRan();
        if (!goOn) break;
        continue;
      }
      const size_t n = std::min<size_t>(frames - played, framesUntilNextTick());
      render(n);
      advance(static_cast<uint32_t>(n));
      played += n;
    }
    return played;
  }

  uint64_t ticksDone() const { return ticks_; }
  uint64_t framesDone() const { return frames_; }
  // The frame tick k falls on: ceil(k * 2048 * sampleRate / 1193180).
  static uint64_t frameOfTick(uint64_t k, int sampleRate);

 private:
  void stepTick();

  uint64_t wholeFramesPerTick_;
  uint64_t fractionPerTick_;  // in 1/1193180 of a frame
  uint64_t frames_ = 0;
  uint64_t ticks_ = 0;         // ticks run or dropped
  uint64_t nextWhole_ = 0;     // the next tick's instant: nextWhole_ + nextFraction_ / 1193180
  uint64_t nextFraction_ = 0;  // frames
};

}  // namespace xmas
