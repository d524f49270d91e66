#include "arithmetic/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/errors.h"

namespace xmas {

float floorReal(float r) {
  return std::floor(r);
}
double floorReal(double r) {
  return std::floor(r);
}

int16_t roundToInteger(double r) {
  // nearbyint rounds halves to even in the default rounding mode.
  const double n = std::nearbyint(r);
  if (!(n >= -32768.0 && n <= 32767.0)) raise(ErrorCode::Overflow);  // NaN fails too
  return static_cast<int16_t>(n);
}

std::optional<double> readNumber(std::string_view text, bool whole) {
  // strtod would take blanks, hexadecimal, "inf" and "nan" as well: only these characters.
  const std::string_view allowed = whole ? "+-0123456789" : "+-.eE0123456789";
  if (text.empty() || text.find_first_not_of(allowed) != std::string_view::npos)
    return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace xmas
