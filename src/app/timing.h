#pragma once
// Pauses on the time of day, and the fixed random sequence of the snowfall.

#include "app/card.h"
#include "platform/platform.h"

namespace xmas {

// Seconds since midnight as the card reads them: exact in hundredths, rounded once to single
// precision.
float secondsSinceMidnight(Platform& platform);
// A clock wait that delivers play events and idles while it waits; a wait begun shortly before
// midnight still ends about n seconds after it began.
void waitSeconds(Card& card, float seconds);

// The next value of the sequence, in [0, 1).
float randomUnit(RandomSequence& sequence);
// floorReal(randomUnit * k) + 1 as a 16-bit integer: 1..k. The product is formed exactly.
int16_t randomCoordinate(RandomSequence& sequence, int16_t k);

}  // namespace xmas
