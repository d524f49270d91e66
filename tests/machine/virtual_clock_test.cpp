#include "machine/virtual_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace xmas {
namespace {

struct Seen {
  VirtualClock* clock;
  std::vector<int64_t> at;       // the millisecond each tick ran in
  std::vector<uint64_t> frames;  // where a change made inside the tick lands, at 48 kHz
};

void onTick(void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->at.push_back(seen->clock->milliseconds());
  seen->frames.push_back(seen->clock->changeFrame(48000));
}

// 1193180 / 2048 ticks a second: tick k at k * 2048 / 1193180 s, the first in the second
// millisecond (1.716 ms), the 582nd at 998.96 ms, the 583rd after the first second (1000.67 ms).
TEST(VirtualClock, RunsEachTickInTheMillisecondItFallsIn) {
  VirtualClock clock;
  Seen seen{&clock, {}, {}};
  clock.takeTick(&onTick, &seen);
  for (int i = 0; i < 1000; ++i) clock.passMillisecond();
  ASSERT_EQ(seen.at.size(), 582u);
  EXPECT_EQ(seen.at.front(), 2);
  EXPECT_EQ(seen.at[1], 4);  // 3.433 ms
  EXPECT_EQ(seen.at.back(), 999);
  EXPECT_EQ(clock.ticksPassed(), 582u);
  // A change inside tick 1 lands on its own frame: 48000 * 2048 / 1193180 = 82.39, so 83.
  EXPECT_EQ(seen.frames.front(), 83u);
  EXPECT_EQ(clock.changeFrame(48000), 48000u);  // outside a tick: the millisecond's frame
}

TEST(VirtualClock, AHeldTickRunsInTheFirstMillisecondAfterTheHold) {
  VirtualClock clock;
  Seen seen{&clock, {}, {}};
  clock.takeTick(&onTick, &seen);
  clock.holdTick();
  for (int i = 0; i < 5; ++i) clock.passMillisecond();  // ticks 1 and 2 fall due, held
  EXPECT_TRUE(seen.at.empty());
  EXPECT_EQ(clock.ticksPassed(), 0u);
  clock.letTickRun();
  clock.passMillisecond();
  EXPECT_EQ(seen.at, (std::vector<int64_t>{6, 6, 6}));  // 1.72, 3.43 and 5.15 ms, run at 6
  EXPECT_EQ(seen.frames, (std::vector<uint64_t>{83, 165, 248}));
}

TEST(VirtualClock, WithoutAHandlerTicksPassUnrun) {
  VirtualClock clock;
  for (int i = 0; i < 10; ++i) clock.passMillisecond();
  EXPECT_EQ(clock.ticksPassed(), 5u);
  EXPECT_EQ(clock.currentTick(), 5u);
  // Nothing can change the sound before the next tick (6 at 10.30 ms) or this millisecond.
  EXPECT_EQ(clock.settledFrame(48000), 480u);
}

TEST(VirtualClock, TheTimeOfDayRunsOnFromItsStartAndWrapsAtMidnight) {
  VirtualClock clock(TimeOfDay{23, 59, 59, 99});
  for (int i = 0; i < 10; ++i) clock.passMillisecond();
  const TimeOfDay t = clock.timeOfDay();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 0);
  EXPECT_EQ(VirtualClock().timeOfDay().hours, 12);
}

}  // namespace
}  // namespace xmas
