#pragma once
// The numbers of the picture file's records.

#include <string_view>

namespace xmas {

// The value of the longest start of text that forms a number, 0 when none does, as a
// single-precision real. Decimal: sign, digits, point, exponent E or D; blanks (space, tab,
// CR, LF) are skipped anywhere in it. "&H" hex and "&O" / "&" octal: no blanks inside, values
// up to FFFF read as 16-bit two's complement, larger ones as themselves (they then overflow).
double parseNumber(std::string_view text);

}  // namespace xmas
