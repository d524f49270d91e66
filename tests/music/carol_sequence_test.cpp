#include "music/carol_sequence.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "common/errors.h"
#include "music/music_platform.h"

namespace xmas {
namespace {

using test_support::MusicPlatform;
using Taken = MusicPlatform::Taken;

TEST(PhraseTable, StoresEachStringOnceAndEveryStepRefersToOne) {
  EXPECT_EQ(
      std::set<std::string_view>(PHRASE_TABLE.strings.begin(), PHRASE_TABLE.strings.end()).size(),
      159u);
  for (int16_t step = 1; step <= PHRASE_STEPS; ++step)
    EXPECT_FALSE(PHRASE_TABLE.phrase(step).empty()) << step;
  EXPECT_EQ(PHRASE_TABLE.phrase(1), "mn t150 o3 g4 g4 g4 a4 g4 g4 d2 e4 d4 e4 f+4 g2 g2");
  EXPECT_EQ(PHRASE_TABLE.phrase(266), "mn f8");
  EXPECT_EQ(PHRASE_TABLE.phrase(267), "o3 g4 o4 c8 o3 a8 g4 mle8 mnf8 g8 g8 o4 c8 o3 a8 g4 ");
  EXPECT_EQ(PHRASE_TABLE.phrase(279), "l8ml e d c o2 b o3 l2 c p4p4");
  // Repeats are the same stored string, not a copy.
  EXPECT_EQ(PHRASE_TABLE.phrase(24).data(), PHRASE_TABLE.phrase(25).data());
  EXPECT_EQ(PHRASE_TABLE.phrase(34).data(), PHRASE_TABLE.phrase(35).data());
  for (int16_t step = 249; step <= 254; ++step)
    EXPECT_EQ(PHRASE_TABLE.phrase(step).data(), PHRASE_TABLE.phrase(248).data());
  EXPECT_EQ(PHRASE_TABLE.phrase(164).data(), PHRASE_TABLE.phrase(158).data());
  EXPECT_NE(PHRASE_TABLE.phrase(2).data(), PHRASE_TABLE.phrase(1).data());
}

TEST(PhraseTable, StepsOutsideTheMedleyAreOutOfRange) {
  for (int16_t step : {0, 280, -1}) {
    try {
      PHRASE_TABLE.phrase(step);
      ADD_FAILURE() << step;
    } catch (const CardError& e) {
      EXPECT_EQ(e.number(), 9);
    }
  }
}

// The card's music: the event armed with the handler, switched on, the start-up rests, the
// counter at 0; then time passes one tick at a time with a step boundary after each.
struct MedleyTest : ::testing::Test {
  MusicPlatform platform;
  PlayEvent event;
  MusicQueue queue{platform, event};
  MusicState state;
  CarolSequence carols;

  void SetUp() override {
    armPlayEvent(event, 1, [this] { playNextPhrase(carols, state, queue); });
    playEventOn(event);
    playMusic(state, queue, "mbp32p32p32p32p32");
    carols.phraseCounter = 0;
  }
  void advance() {
    platform.tick();
    pollEvents(event);
  }
  int lastStep() const { return platform.events.empty() ? 0 : platform.events.back().second; }
  void runUntilStep(int step) {
    for (int i = 0; i < 2'000'000 && lastStep() != step; ++i) advance();
    ASSERT_EQ(lastStep(), step);
  }
  void runUntilSilent() {
    for (int i = 0; i < 100'000 && queue.running; ++i) advance();
    ASSERT_FALSE(queue.running);
  }
};

TEST_F(MedleyTest, StartsAfterFiveShortRests) {
  runUntilStep(1);
  ASSERT_EQ(platform.taken.size(), 5u);
  for (const Taken& t : platform.taken) {
    EXPECT_TRUE(t.counted);
    EXPECT_EQ(t.ticks, 37);
    EXPECT_EQ(t.divisor, 18);
  }
  // The event fired as the fifth rest began, and step 1 was queued while it sounds.
  EXPECT_EQ(platform.taken[4].tick - platform.taken[0].tick, 148);
  EXPECT_EQ(platform.now, platform.taken[4].tick);
  advance();
  while (platform.taken.size() == 5) advance();
  EXPECT_EQ(platform.taken[5].tick, platform.taken[4].tick + 37);
  EXPECT_TRUE(platform.taken[5].counted);
  EXPECT_NE(platform.taken[5].divisor, 18);
}

TEST_F(MedleyTest, EveryPassLasts383220TicksAndSoundsTheSame) {
  // Three passes and the start of a fourth; each pass begins with the entry taken first after
  // step 1 is queued.
  std::vector<std::size_t> starts;
  std::vector<int> steps;
  std::size_t eventsSeen = 0;
  while (starts.size() < 4) {
    advance();
    for (; eventsSeen < platform.events.size(); ++eventsSeen) {
      ASSERT_EQ(platform.events[eventsSeen].first, CardEvent::PhraseStep);
      steps.push_back(platform.events[eventsSeen].second);
      if (steps.back() == 1) starts.push_back(platform.taken.size());
    }
    ASSERT_LT(platform.now, 4 * 383220 + 1000);
  }
  // The steps ran 1..279 three times, never 280, and then 1 again.
  ASSERT_EQ(steps.size(), 3u * 279 + 1);
  for (std::size_t i = 0; i < steps.size(); ++i)
    ASSERT_EQ(steps[i], static_cast<int>(i % 279) + 1) << i;

  while (platform.taken.size() == starts[3]) advance();
  const std::vector<Taken>& t = platform.taken;
  for (int pass = 0; pass < 3; ++pass)
    EXPECT_EQ(t[starts[pass + 1]].tick - t[starts[pass]].tick, 383220) << "pass " << pass + 1;
  // Without a break: each entry is taken in the tick the one before it ends.
  for (std::size_t i = 1; i < t.size(); ++i)
    ASSERT_EQ(t[i].tick, t[i - 1].tick + t[i - 1].ticks) << i;
  const std::size_t perPass = starts[1] - starts[0];
  EXPECT_EQ(starts[2] - starts[1], perPass);
  EXPECT_EQ(starts[3] - starts[2], perPass);
  for (std::size_t i = 0; i < perPass; ++i) {
    const Taken& first = t[starts[0] + i];
    for (int pass = 1; pass < 3; ++pass) {
      const Taken& later = t[starts[pass] + i];
      ASSERT_EQ(later.counted, first.counted) << i;
      ASSERT_EQ(later.ticks, first.ticks) << i;
      ASSERT_EQ(later.divisor, first.divisor) << i;
    }
  }
  EXPECT_EQ(platform.idles, 0);  // no phrase ever waited for room
  EXPECT_EQ(platform.releases, 0);
}

TEST_F(MedleyTest, StopBeforeTheLastNoteOfAStepHoldsAfterThatStep) {
  runUntilStep(120);  // "MLL4AMNL4G": two notes
  while (queue.countedWaiting == 2) advance();
  ASSERT_EQ(queue.countedWaiting, 1);  // the first has begun, the last not yet
  playEventStop(event);
  runUntilSilent();
  EXPECT_EQ(lastStep(), 120);
  EXPECT_TRUE(event.pending);
  EXPECT_FALSE(platform.connected);
  platform.taken.clear();
  for (int i = 0; i < 5000; ++i) advance();
  EXPECT_EQ(lastStep(), 120);
  EXPECT_TRUE(platform.taken.empty());

  playEventOn(event);
  pollEvents(event);
  EXPECT_EQ(lastStep(), 121);
  EXPECT_TRUE(queue.running);
  runUntilStep(122);
}

TEST_F(MedleyTest, StopAfterTheLastNoteOfAStepBeganPlaysTheNextStepOut) {
  runUntilStep(120);
  while (lastStep() == 120) advance();
  ASSERT_EQ(lastStep(), 121);  // step 120's last note has begun; 121 is queued
  playEventStop(event);
  runUntilSilent();
  EXPECT_EQ(lastStep(), 121);
  EXPECT_EQ(queue.countedWaiting, 0);
  playEventOn(event);
  pollEvents(event);
  EXPECT_EQ(lastStep(), 122);
}

TEST_F(MedleyTest, StopAndResumeWithinAStepChangeNothing) {
  runUntilStep(120);
  playEventStop(event);
  playEventOn(event);
  runUntilStep(121);
  runUntilStep(122);
  EXPECT_EQ(platform.releases, 0);
}

TEST_F(MedleyTest, TheLastStepWrapsToTheFirst) {
  carols.phraseCounter = 278;
  runUntilStep(279);
  runUntilStep(1);
  EXPECT_EQ(carols.phraseCounter, 1);
}

}  // namespace
}  // namespace xmas
