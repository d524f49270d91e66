/*
 * Drives the tone queue and its player directly, without music strings. Entries go in through
 * tryEnqueue, startPlayer takes the tick, and each platform tick then counts down the current
 * entry or takes the next one, until the queue is empty and the tick is released. Along the way
 * the tests check the conversion to ticks and divisors, the busy rule that foreground waits rely
 * on, and the signal that a play event receives. Time moves just when a test calls tick or
 * runTicks.
 */
#include "music/music_queue.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "music/music_platform.h"

namespace xmas {
namespace {

using test_support::MusicPlatform;
using Taken = MusicPlatform::Taken;

struct QueueTest : ::testing::Test {
  MusicPlatform platform;
  PlayEvent event;
  MusicQueue queue{platform, event};

  // Checked after every test: queue calls that hold the tick off must let it run again, including
  // the one that throws.
  void TearDown() override { EXPECT_EQ(platform.holdDepth, 0); }
  // The bound makes a player that never stops fail the checks that follow instead of hanging the
  // test.
  void runUntilStopped() {
    for (int i = 0; i < 1'000'000 && queue.running; ++i) platform.tick();
  }
};

TEST_F(QueueTest, HoldsThirtyEightEntries) {
  for (int i = 0; i < QUEUE_CAPACITY; ++i)
    ASSERT_TRUE(tryEnqueue(queue, {true, 0, 10})) << "entry " << i + 1;
  EXPECT_FALSE(tryEnqueue(queue, {false, 0, 10}));
  EXPECT_EQ(queuedEntries(queue), 38);
  EXPECT_EQ(queue.countedWaiting, 38);
  startPlayer(queue);
  // Starting the player does not make room by itself; the first tick does, by taking one entry.
  EXPECT_FALSE(tryEnqueue(queue, {true, 0, 10}));  // until the player has taken one
  platform.tick();
  EXPECT_TRUE(tryEnqueue(queue, {true, 0, 11}));
  EXPECT_FALSE(tryEnqueue(queue, {true, 0, 11}));
  // Around the ring's end, entries come out as they went in.
  runUntilStopped();
  // The 38 entries of 10 units last 15 ticks each, and the one added later 11 + 5 = 16, so its
  // place at the end shows that the order was kept.
  ASSERT_EQ(platform.taken.size(), 39u);
  EXPECT_EQ(platform.taken[37].ticks, 15);
  EXPECT_EQ(platform.taken[38].ticks, 16);
  EXPECT_GT(platform.holds, 0);
}

// Ticks are units plus half the units, rounded down. 43690 + 21845 is exactly 65535; one unit more
// would make 65536, and the result stays at 65535 instead of wrapping to 0. Frequency 0 and all
// gaps get divisor 18, the same as 65535 Hz.
TEST_F(QueueTest, ConvertsUnitsToTicksAndFrequenciesToDivisors) {
  struct Case {
    ToneEntry entry;
    uint16_t ticks;
    uint16_t divisor;
  };
  for (const Case& c : {Case{{true, 0, 25}, 37, 18},        // the start-up rest
                        Case{{true, 440, 175}, 262, 2711},  // a quarter of 440 Hz
                        Case{{false, 440, 25}, 37, 18},     // a gap is always silent
                        Case{{true, 37, 1}, 1, 32248}, Case{{true, 65535, 2}, 3, 18},
                        Case{{true, 1000, 43690}, 65535, 1193},
                        Case{{true, 1000, 43691}, 65535, 1193},  // cut to 16 bits
                        Case{{true, 1000, 65535}, 65535, 1193}, Case{{true, 1000, 0}, 0, 1193}}) {
    platform.taken.clear();
    ASSERT_TRUE(tryEnqueue(queue, c.entry));
    startPlayer(queue);
    platform.tick();
    ASSERT_EQ(platform.taken.size(), 1u);
    EXPECT_EQ(platform.taken[0].ticks, c.ticks) << c.entry.duration;
    EXPECT_EQ(platform.taken[0].divisor, c.divisor) << c.entry.frequency;
    EXPECT_EQ(platform.divisors.back(), c.divisor);
    // Drops what is left of the entry, up to 65535 ticks, so that the next case is the first one
    // taken.
    stopPlayer(queue);
  }
}

// The check comes before anything is stored, so a refused entry leaves the queue empty. 37 is the
// lowest frequency accepted above 0.
TEST_F(QueueTest, FrequenciesOneToThirtySixAreIllegal) {
  for (uint16_t f : {1, 20, 36}) {
    try {
      tryEnqueue(queue, {true, f, 10});
      ADD_FAILURE() << f;
    } catch (const CardError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
  EXPECT_EQ(queuedEntries(queue), 0);
  EXPECT_TRUE(tryEnqueue(queue, {false, 20, 10}));  // a gap's frequency does not count
}

// One counted entry waiting or one tick left does not count as busy, so a wait on this ends
// slightly early and leaves the caller time to queue more before the sound stops. The fields are
// set by hand; no player runs.
TEST_F(QueueTest, IsBusyWithTwoCountedWaitingOrTwoTicksLeft) {
  struct Case {
    uint16_t counted;
    uint16_t ticks;
    bool busy;
  };
  for (const Case& c : {Case{1, 1, false}, Case{1, 0, false}, Case{0, 1, false}, Case{0, 0, false},
                        Case{2, 0, true}, Case{0, 2, true}}) {
    queue.countedWaiting = c.counted;
    queue.ticksLeft = c.ticks;
    EXPECT_EQ(isBusy(queue), c.busy) << c.counted << ", " << c.ticks;
  }
}

// A second start while running must change nothing. The speaker is connected at the start, but the
// divisor is set when the first tick takes an entry.
TEST_F(QueueTest, StartsOnceAndTheFirstTickSetsTheFrequency) {
  tryEnqueue(queue, {true, 440, 2});
  startPlayer(queue);
  startPlayer(queue);
  EXPECT_EQ(platform.takes, 1);
  EXPECT_TRUE(platform.connected);
  EXPECT_TRUE(platform.divisors.empty());
  platform.tick();
  EXPECT_EQ(platform.divisors, std::vector<uint16_t>{2711});
}

TEST_F(QueueTest, StopsInTheTickItsLastEntryEnds) {
  tryEnqueue(queue, {true, 440, 2});  // 3 ticks
  startPlayer(queue);
  platform.runTicks(3);
  EXPECT_TRUE(queue.running);
  EXPECT_EQ(queue.ticksLeft, 1);
  platform.tick();  // taken at tick 1, it sounds until tick 1 + 3
  EXPECT_FALSE(queue.running);
  EXPECT_FALSE(platform.connected);
  EXPECT_EQ(platform.releases, 1);
  EXPECT_EQ(platform.handler, nullptr);
  EXPECT_FALSE(isBusy(queue));
}

// An entry is taken in the very tick the one before it ends: 1, then 1 + 6 = 7, then 7 + 3 = 10.
// The player stops at 10 + 1 = 11.
TEST_F(QueueTest, EntriesFollowEachOtherWithoutAGap) {
  tryEnqueue(queue, {true, 440, 4});  // 6 ticks
  tryEnqueue(queue, {false, 0, 2});   // 3 ticks
  tryEnqueue(queue, {true, 0, 1});    // 1 tick
  startPlayer(queue);
  runUntilStopped();
  EXPECT_EQ(platform.taken,
            (std::vector<Taken>{{1, true, 6, 2711}, {7, false, 3, 18}, {10, true, 1, 18}}));
  EXPECT_EQ(platform.now, 11);
}

// One entry is sounding and four wait when the stop comes; both the ticks left and the waiting
// entries are dropped, and the queue can be used again.
TEST_F(QueueTest, StopCutsOffWhatIsQueued) {
  for (int i = 0; i < 5; ++i) tryEnqueue(queue, {true, 440, 100});
  startPlayer(queue);
  platform.tick();
  stopPlayer(queue);
  EXPECT_EQ(queuedEntries(queue), 0);
  EXPECT_EQ(queue.countedWaiting, 0);
  EXPECT_EQ(queue.ticksLeft, 0);
  EXPECT_FALSE(platform.connected);
  EXPECT_EQ(platform.handler, nullptr);
  EXPECT_TRUE(tryEnqueue(queue, {true, 440, 100}));
}

// Which entries, by position, set the signalled flag as they are taken.
std::vector<int> signalsFor(MusicQueue& queue, MusicPlatform& platform, PlayEvent& event,
                            int16_t threshold, const std::vector<ToneEntry>& entries) {
  // The queue must be empty and the player stopped on entry. The loop plays everything out, so
  // calls can follow one another in one test. Positions count from 1, gaps included.
  platform.taken.clear();
  event.threshold = threshold;
  event.signallingEnabled = true;
  for (const ToneEntry& e : entries) tryEnqueue(queue, e);
  startPlayer(queue);
  std::vector<int> at;
  for (int i = 0; i < 100000 && queue.running; ++i) {
    platform.tick();
    // Reads and clears the flag in one step, so one signal is reported once.
    if (event.signalled.exchange(false)) at.push_back(static_cast<int>(platform.taken.size()));
  }
  return at;
}

TEST_F(QueueTest, SignalsAsTheLastCountedEntryStarts) {
  // note, gap, rest, note, gap: the event fires when the second note starts, before its gap.
  const std::vector<ToneEntry> phrase{
      {true, 440, 4}, {false, 0, 2}, {true, 0, 3}, {true, 440, 4}, {false, 0, 2}};
  EXPECT_EQ(signalsFor(queue, platform, event, 1, phrase), std::vector<int>{4});
}

// Three counted entries wait at first. Taking entry 1 drops the count from 3 to 2, which fires
// threshold 3; entry 3 drops it from 2 to 1, which fires threshold 2. A single note goes from 1 to
// 0 and never passes 2.
TEST_F(QueueTest, SignalsWhenTheCountedWaitingDropsFromTheThreshold) {
  const std::vector<ToneEntry> phrase{{true, 0, 3}, {false, 0, 2}, {true, 0, 3}, {true, 0, 3}};
  EXPECT_EQ(signalsFor(queue, platform, event, 2, phrase), std::vector<int>{3});
  EXPECT_EQ(signalsFor(queue, platform, event, 3, phrase), std::vector<int>{1});
  EXPECT_EQ(signalsFor(queue, platform, event, 2, {{true, 440, 3}}), std::vector<int>{});
  EXPECT_EQ(signalsFor(queue, platform, event, 1, {{false, 0, 3}, {false, 0, 3}}),
            std::vector<int>{});  // gaps never fire
}

TEST_F(QueueTest, NoSignalWhileSignallingIsDisabled) {
  event.signallingEnabled = false;
  tryEnqueue(queue, {true, 440, 3});
  startPlayer(queue);
  runUntilStopped();
  EXPECT_FALSE(event.signalled);
}

// The ticks passed on are the 1st, 33rd and 65th that the player handles.
TEST_F(QueueTest, PassesEveryThirtySecondTickOnFromTheFirst) {
  EXPECT_EQ(queue.passOnCounter, 8);
  // Just 38 of the 40 fit and the rest are refused; at 3 ticks each they last 114 ticks, more than
  // the 33 needed.
  for (int i = 0; i < 40; ++i) tryEnqueue(queue, {true, 0, 2});
  startPlayer(queue);
  platform.tick();
  EXPECT_EQ(queue.ticksPassedOn, 1u);
  platform.runTicks(31);
  EXPECT_EQ(queue.ticksPassedOn, 1u);
  platform.tick();  // the 33rd
  EXPECT_EQ(queue.ticksPassedOn, 2u);
  stopPlayer(queue);
  // The count runs on across a stop and a start.
  platform.runTicks(10);
  tryEnqueue(queue, {true, 0, 100});
  startPlayer(queue);
  platform.runTicks(31);
  EXPECT_EQ(queue.ticksPassedOn, 2u);
  platform.tick();
  EXPECT_EQ(queue.ticksPassedOn, 3u);
}

}  // namespace
}  // namespace xmas
