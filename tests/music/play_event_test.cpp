/*
 * Drives one PlayEvent by hand: a test raises a signal by setting a flag, then calls pollEvents,
 * which decides whether the handler runs. The on, off and stop calls settle whether a polled
 * signal is delivered, dropped or kept pending. Each test starts from an event armed with
 * threshold 1 and not yet turned on.
 */
#include "music/play_event.h"

#include <gtest/gtest.h>

#include "common/errors.h"

namespace xmas {
namespace {

struct PlayEventTest : ::testing::Test {
  PlayEvent event;
  int runs = 0;
  void SetUp() override {
    armPlayEvent(event, 1, [this] { ++runs; });
  }
  void fire() { event.signalled = true; }
};

TEST_F(PlayEventTest, DeliversOnceWhenOn) {
  playEventOn(event);
  EXPECT_TRUE(event.signallingEnabled);
  fire();
  fire();  // two signals before one poll give one delivery
  pollEvents(event);
  pollEvents(event);
  EXPECT_EQ(runs, 1);
}

TEST_F(PlayEventTest, IsLostWhileOff) {
  fire();
  pollEvents(event);
  // The poll above consumed the signal while the event was off, so turning it on now finds nothing
  // to deliver.
  playEventOn(event);
  pollEvents(event);
  EXPECT_EQ(runs, 0);
  playEventOff(event);
  EXPECT_FALSE(event.signallingEnabled);
  fire();
  pollEvents(event);
  playEventOn(event);
  pollEvents(event);
  EXPECT_EQ(runs, 0);
}

TEST_F(PlayEventTest, StopHoldsTheEventUntilOn) {
  playEventStop(event);  // from off, this enables signalling
  EXPECT_TRUE(event.signallingEnabled);
  fire();
  pollEvents(event);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(event.pending);
  playEventOn(event);
  pollEvents(event);
  EXPECT_EQ(runs, 1);
}

TEST_F(PlayEventTest, StopThenOnBeforeAnEventChangesNothing) {
  playEventOn(event);
  playEventStop(event);
  playEventOn(event);
  pollEvents(event);
  EXPECT_EQ(runs, 0);
  fire();
  pollEvents(event);
  EXPECT_EQ(runs, 1);
}

TEST_F(PlayEventTest, AnEventDuringTheHandlerIsDeliveredAtTheNextPoll) {
  playEventOn(event);
  int inner = 0;
  // Arming again swaps the handler but leaves the event on, so playEventOn is not called a second
  // time. The signal raised inside the handler survives the nested poll and waits for the next
  // outer one, which takes inner from 1 to 2.
  armPlayEvent(event, 1, [&] {
    ++inner;
    fire();
    pollEvents(event);  // the handler's own steps cannot deliver it again
  });
  fire();
  pollEvents(event);
  EXPECT_EQ(inner, 1);
  pollEvents(event);
  EXPECT_EQ(inner, 2);
}

TEST_F(PlayEventTest, NothingIsDeliveredOnceTheProgramEnds) {
  playEventOn(event);
  event.ending = true;
  fire();
  pollEvents(event);
  EXPECT_EQ(runs, 0);
}

TEST_F(PlayEventTest, ThresholdOutsideOneToThirtyTwoIsIllegal) {
  for (int16_t bad : {0, 33, -1}) {
    try {
      armPlayEvent(event, bad, [] {});
      ADD_FAILURE() << bad;
    } catch (const CardError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
  EXPECT_EQ(event.threshold, 1);  // unchanged, and so is the handler
  playEventOn(event);
  fire();
  pollEvents(event);
  EXPECT_EQ(runs, 1);
  armPlayEvent(event, 32, [] {});
  EXPECT_EQ(event.threshold, 32);
}

}  // namespace
}  // namespace xmas
