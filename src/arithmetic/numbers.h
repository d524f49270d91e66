#pragma once
// The two real-to-integer conversions of the card, and the one way a number is read from text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace xmas {

// The largest integral value not greater than r.
float floorReal(float r);
double floorReal(double r);

// The nearest 16-bit integer, halves to the even neighbour; "Overflow" outside -32768..32767.
int16_t roundToInteger(double r);

// The number that all of `text` is, in plain decimal: digits with an optional sign, and unless
// `whole`, a fraction and an exponent ("2.5", "1e3"). nullopt for anything else: blanks, a
// trailing letter, hexadecimal, infinity, NaN, a whole number with a point.
std::optional<double> readNumber(std::string_view text, bool whole = false);

}  // namespace xmas
