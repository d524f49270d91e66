// The virtual clock: card time, player ticks, the time of day and the end of the run.

#include <vector>

#include "headless_fixture.h"

namespace xmas::test_support {
namespace {

struct TickLog {
  HeadlessPlatform* platform;
  std::vector<int64_t> at;  // card time of each call
  size_t releaseAfter = 0;  // give the tick back after this many calls
};

// The call is logged before the count is compared, so the count is at least 1 and a releaseAfter
// of 0 never gives the tick back.
void logTick(void* context) {
  auto* log = static_cast<TickLog*>(context);
  log->at.push_back(log->platform->cardMilliseconds());
  if (log->at.size() == log->releaseAfter) log->platform->releaseTick();
}

using Clock = HeadlessTest;

// Each idle advances card time by 1 ms, and a tick is logged at the first whole millisecond after
// it falls due: 1.716 gives 2, 3.433 gives 4. Tick 583 would fall at about 1000.65 ms, just past
// the end.
TEST_F(Clock, TicksRunAt582PerSecondFromProgramStart) {
  HeadlessPlatform p{HeadlessOptions{}};
  TickLog log{&p, {}, 0};
  p.takeTick(&logTick, &log);
  for (int i = 0; i < 1000; ++i) p.idle();
  EXPECT_EQ(p.cardMilliseconds(), 1000);
  EXPECT_EQ(p.ticksPassed(), 582u);
  ASSERT_EQ(log.at.size(), 582u);
  // Ticks 1..3 fall at 1.716, 3.433 and 5.149 ms; tick 582 at 998.93 ms.
  EXPECT_EQ(log.at[0], 2);
  EXPECT_EQ(log.at[1], 4);
  EXPECT_EQ(log.at[2], 6);
  EXPECT_EQ(log.at[581], 999);
}

TEST_F(Clock, TicksCountOnWhileNotTakenAndStopWhenReleasedInsideTheHandler) {
  HeadlessPlatform p{HeadlessOptions{}};
  for (int i = 0; i < 100; ++i) p.idle();  // ticks 1..58 pass untaken
  TickLog log{&p, {}, 3};
  // Taking the tick replays none of the 58 that have passed; the first call is for tick 59.
  p.takeTick(&logTick, &log);
  for (int i = 0; i < 100; ++i) p.idle();
  // Ticks are counted after the release too: 200 ms hold 116 of them, though only three were
  // logged.
  EXPECT_EQ(p.ticksPassed(), 116u);
  EXPECT_EQ(log.at,
            (std::vector<int64_t>{102, 103, 105}));  // ticks 59, 60, 61 at 101.3, 103.0, 104.7 ms
}

TEST_F(Clock, AHeldTickWaitsAndHoldsNest) {
  HeadlessPlatform p{HeadlessOptions{}};
  TickLog log{&p, {}, 0};
  p.takeTick(&logTick, &log);
  {
    // Each hold lasts until its object is destroyed, so the closing brace ends both and brings the
    // depth back to 0.
    TickHold outer(p);
    TickHold inner(p);
    EXPECT_EQ(p.tickHoldDepth(), 2);
    for (int i = 0; i < 10; ++i) p.idle();
    EXPECT_TRUE(log.at.empty());
  }
  EXPECT_EQ(p.tickHoldDepth(), 0);
  p.idle();
  // Ticks 1 to 5 fell due during the hold and tick 6 at about 10.3 ms, so a held tick is delayed,
  // not lost.
  EXPECT_EQ(log.at.size(), 6u);  // ticks 1..6 fall before 11 ms
}

// Hundredths are cut, not rounded: 19 ms reads as 1 hundredth. Past midnight the clock wraps:
// 23:59:59.99 plus 25 ms is 15 ms into the day, again 1 hundredth.
TEST_F(Clock, TimeOfDayIsTheStartClockPlusCardTime) {
  struct Case {
    TimeOfDay start;
    int idles;
    TimeOfDay expected;
  };
  const std::vector<Case> cases = {
      {{12, 0, 0, 0}, 0, {12, 0, 0, 0}},     {{12, 0, 0, 0}, 19, {12, 0, 0, 1}},
      {{12, 0, 0, 0}, 1500, {12, 0, 1, 50}}, {{8, 59, 59, 95}, 50, {9, 0, 0, 0}},
      {{23, 59, 59, 99}, 15, {0, 0, 0, 0}},  {{23, 59, 59, 99}, 25, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    HeadlessOptions o;
    o.clock = c.start;
    HeadlessPlatform p{o};
    for (int i = 0; i < c.idles; ++i) p.idle();
    const TimeOfDay t = p.timeOfDay();
    EXPECT_EQ(t.hours, c.expected.hours) << c.idles;
    EXPECT_EQ(t.minutes, c.expected.minutes) << c.idles;
    EXPECT_EQ(t.seconds, c.expected.seconds) << c.idles;
    EXPECT_EQ(t.hundredths, c.expected.hundredths) << c.idles;
  }
}

TEST_F(Clock, TheRunEndsWhenCardTimeReachesUntil) {
  HeadlessOptions o;
  o.until = 0.25;
  HeadlessPlatform p{o};
  EXPECT_EQ(runToEnd(p), 250);
  // The steady clock follows card time as well, not real time: 250 ms is 250000 microseconds.
  EXPECT_EQ(p.steadyMicroseconds(), 250000);
}

TEST_F(Clock, BadOptionsAreRefused) {
  HeadlessOptions late;
  late.clock = {24, 0, 0, 0};
  EXPECT_THROW(HeadlessPlatform{late}, std::runtime_error);
  HeadlessOptions negative;
  negative.until = -1;
  EXPECT_THROW(HeadlessPlatform{negative}, std::runtime_error);
  HeadlessOptions missing;
  missing.inputScript = file("no-such-script.txt");
  EXPECT_THROW(HeadlessPlatform{missing}, InputFileError);
}

}  // namespace
}  // namespace xmas::test_support
