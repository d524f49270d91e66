#include "arithmetic/numbers.h"

#include <cmath>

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

}  // namespace xmas
