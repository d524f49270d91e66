// Player ticks on an audio stream: where they fall and that they never drift.

#include "machine/tick_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace xmas {
namespace {

// Runs the render loop over `frames` frames in chunks of `chunk`, noting each tick's frame.
std::vector<uint64_t> tickFrames(TickTiming& timing, uint64_t frames, uint32_t chunk) {
  std::vector<uint64_t> at;
  uint64_t left = frames;
  while (left > 0) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, chunk));
    while (n > 0) {
      if (timing.framesUntilNextTick() == 0) {
        at.push_back(timing.framesDone());
        timing.tickRan();
        continue;
      }
      const uint32_t step = std::min(n, timing.framesUntilNextTick());
      timing.advance(step);
      n -= step;
      left -= step;
    }
  }
  return at;
}

TEST(TickTiming, TicksFallOnTheFirstFrameAtOrAfterTheirInstant) {
  // 2048 / 1193180 s is 82.388 frames at 48 kHz: ticks 1, 2, 3 at 82.39, 164.78, 247.16.
  TickTiming timing(48000);
  EXPECT_EQ(timing.framesUntilNextTick(), 83u);
  const auto at = tickFrames(timing, 48000, 512);
  ASSERT_GE(at.size(), 3u);
  EXPECT_EQ(at[0], 83u);
  EXPECT_EQ(at[1], 165u);
  EXPECT_EQ(at[2], 248u);
  EXPECT_EQ(at.size(), 582u);  // 582.6 ticks a second
  for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(at[k], TickTiming::frameOfTick(k + 1, 48000));
}

TEST(TickTiming, AnHourOfAudioHoldsExactlyItsTicks) {
  // 3600 s x 1193180 / 2048 = 2097386.72 ticks.
  TickTiming timing(48000);
  const auto at = tickFrames(timing, uint64_t{48000} * 3600, 480);
  EXPECT_EQ(at.size(), 2097386u);
  EXPECT_EQ(timing.ticksDone(), 2097386u);
}

TEST(TickTiming, PlayWhileStopsRightAfterTheTickThatSaysSo) {
  // At 48 kHz ticks 1, 2, 3 fall on frames 83, 165, 248; the second tick asks to stop.
  TickTiming timing(48000);
  std::vector<uint64_t> rendered;
  int ticks = 0;
  const size_t played = timing.playWhile(
      1000, [&ticks] { return ++ticks != 2; }, [&rendered](size_t n) { rendered.push_back(n); });
  EXPECT_EQ(played, 165u);
  EXPECT_EQ(rendered, (std::vector<uint64_t>{83, 82}));
  EXPECT_EQ(timing.ticksDone(), 2u);
  // Played on from there, tick 3 comes on its own frame, as if nothing had stopped.
  EXPECT_EQ(timing.framesUntilNextTick(), 248u - 165u);
}

TEST(TickTiming, AdvancingPastTicksDropsThem) {
  TickTiming timing(48000);
  timing.advance(48000);
  EXPECT_EQ(timing.ticksDone(), 582u);
  EXPECT_EQ(timing.framesUntilNextTick(), TickTiming::frameOfTick(583, 48000) - 48000);
}

}  // namespace
}  // namespace xmas
