#include "app/timing.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "arithmetic/numbers.h"

namespace xmas {

namespace {

constexpr double SECONDS_PER_DAY = 86400.0;

// The single-precision value nearest to hundredths / 100, ties to even: the quotient rounded
// once, not through a double first.
float hundredthsToSeconds(int32_t hundredths) {
  const double exact = static_cast<double>(hundredths);  // compare f * 100 with it, exactly
  float best = static_cast<float>(exact / 100.0);
  for (float candidate : {std::nextafter(best, -1.0f), std::nextafter(best, 1e9f)}) {
    const double bestError = std::fabs(static_cast<double>(best) * 100.0 - exact);
    const double error = std::fabs(static_cast<double>(candidate) * 100.0 - exact);
    uint32_t bits = 0;  // not std::bit_cast: the browser build's library lacks it
    std::memcpy(&bits, &candidate, sizeof bits);
    const bool candidateEven = (bits & 1) == 0;
    if (error < bestError || (error == bestError && candidateEven)) best = candidate;
  }
  return best;
}

}  // namespace

float secondsSinceMidnight(Platform& platform) {
  const TimeOfDay t = platform.timeOfDay();
  const int32_t hundredths = ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
  return hundredthsToSeconds(hundredths);
}

void waitSeconds(Card& card, float seconds) {
  const float start = secondsSinceMidnight(card.platform);
  const float target = static_cast<float>(static_cast<double>(start) + seconds);
  for (;;) {
    double now = secondsSinceMidnight(card.platform);
    if (now < start) now += SECONDS_PER_DAY;  // the clock started again at midnight
    if (now >= target) return;
    cardIdleUntil(card,
                  card.platform.steadyMicroseconds() + static_cast<int64_t>((target - now) * 1e6));
  }
}

float randomUnit(RandomSequence& sequence) {
  sequence.seed =
      static_cast<uint32_t>((uint64_t{sequence.seed} * 16598013u + 12820163u) & 0xFFFFFFu);
  return static_cast<float>(sequence.seed) / 16777216.0f;
}

int16_t randomCoordinate(RandomSequence& sequence, int16_t k) {
  const double product = static_cast<double>(randomUnit(sequence)) * k;
  return roundToInteger(floorReal(product) + 1.0);
}

}  // namespace xmas
