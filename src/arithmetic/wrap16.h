#pragma once
// The card's integers are 16-bit and wrap. These helpers form the wrapping sums and products
// explicitly, so no arithmetic silently widens to int.

#include <cstdint>

namespace xmas {

constexpr int16_t wrap16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}
constexpr int16_t add16(int16_t a, int16_t b) {
  return wrap16(int32_t{a} + int32_t{b});
}
constexpr int16_t sub16(int16_t a, int16_t b) {
  return wrap16(int32_t{a} - int32_t{b});
}
constexpr int16_t mul16(int16_t a, int16_t b) {
  return wrap16(int32_t{a} * int32_t{b});
}
constexpr int16_t neg16(int16_t a) {
  return wrap16(-int32_t{a});
}

}  // namespace xmas
