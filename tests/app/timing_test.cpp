#include "app/timing.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/snow.h"
#include "support/fake_platform.h"

namespace xmas {
namespace {

using test_support::FakePlatform;

TEST(RandomUnit, StartsWithTheFixedSequence) {
  RandomSequence r;
  // The divisor is 2 to the 24th, so these fractions are exact in single precision and can be
  // compared for equality.
  EXPECT_EQ(randomUnit(r), 11837123.0f / 16777216.0f);
  EXPECT_EQ(randomUnit(r), 8949370.0f / 16777216.0f);
  EXPECT_EQ(randomUnit(r), 9722709.0f / 16777216.0f);
}

TEST(RandomUnit, NeverReachesOne) {
  RandomSequence r;
  for (int i = 0; i < 100000; ++i) ASSERT_LT(randomUnit(r), 1.0f);
}

TEST(InitFlakes, GivesTheKnownFirstFlakes) {
  FakePlatform p;
  auto s = std::make_unique<Surface>();
  Card card(p, *s);
  initFlakes(card);
  struct Expected {
    int16_t x, y, speed;
  };
  // The first flake agrees with the three draws checked above, taken as x, y and speed: 0.7055 *
  // 640 = 451.6, cut to 451, plus 1 is 452; likewise 186 + 1 and 2 + 1.
  const Expected first[] = {{452, 187, 3}, {186, 106, 4}, {9, 267, 5}};
  for (int i = 0; i < 3; ++i) {
    // Flakes are numbered from 1, so expected entry 0 belongs to flake 1.
    EXPECT_EQ(card.flakes[i + 1].x, first[i].x) << i + 1;
    EXPECT_EQ(card.flakes[i + 1].y, first[i].y) << i + 1;
    EXPECT_EQ(card.flakes[i + 1].speed, first[i].speed) << i + 1;
  }
  for (int i = 1; i <= FLAKE_COUNT; ++i) {
    ASSERT_GE(card.flakes[i].x, 1);
    ASSERT_LE(card.flakes[i].x, 640);
    ASSERT_GE(card.flakes[i].y, 1);
    ASSERT_LE(card.flakes[i].y, 350);
    ASSERT_GE(card.flakes[i].speed, 1);
    ASSERT_LE(card.flakes[i].speed, 5);
  }
}

TEST(SecondsSinceMidnight, IsTheHundredthsRoundedOnceToSinglePrecision) {
  FakePlatform p;
  p.clock.startAt(TimeOfDay{12, 0, 0, 1});
  EXPECT_EQ(secondsSinceMidnight(p), 43200.01f);
  p.clock.startAt(TimeOfDay{23, 59, 59, 99});
  EXPECT_EQ(secondsSinceMidnight(p), 86399.99f);
  p.clock.startAt(TimeOfDay{0, 0, 0, 0});
  EXPECT_EQ(secondsSinceMidnight(p), 0.0f);
}

struct WaitCase {
  TimeOfDay start;
  float seconds;
};

class WaitSeconds : public ::testing::TestWithParam<WaitCase> {};

// The wait lasts at least the time asked for and ends within a clock step after it, also when
// it runs across midnight.
TEST_P(WaitSeconds, EndsAboutTheTimeAfterItBegan) {
  FakePlatform p;
  p.clock.startAt(GetParam().start);
  auto s = std::make_unique<Surface>();
  Card card(p, *s);
  waitSeconds(card, GetParam().seconds);
  const double waited = static_cast<double>(p.clock.milliseconds()) / 1000.0;
  EXPECT_GE(waited, GetParam().seconds - 0.01);
  EXPECT_LE(waited, GetParam().seconds + 0.02);
  EXPECT_GT(p.idles, 0);
}

// The last two cases cross midnight, where the seconds drop from nearly 86400 to 0: one second
// from 23:59:59.90 ends at 0:00:00.90.
INSTANTIATE_TEST_SUITE_P(Clock, WaitSeconds,
                         ::testing::Values(WaitCase{{12, 0, 0, 0}, 0.15f},
                                           WaitCase{{12, 0, 0, 0}, 0.5f},
                                           WaitCase{{23, 59, 59, 90}, 1.0f},
                                           WaitCase{{23, 59, 59, 99}, 0.15f}));

}  // namespace
}  // namespace xmas
