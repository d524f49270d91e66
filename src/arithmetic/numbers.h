#pragma once
// The two real-to-integer conversions of the card.

#include <cstdint>

namespace xmas {

// The largest integral value not greater than r.
float floorReal(float r);
double floorReal(double r);

// The nearest 16-bit integer, halves to the even neighbour; "Overflow" outside -32768..32767.
int16_t roundToInteger(double r);

}  // namespace xmas
