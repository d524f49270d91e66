#include "dither/srgb_light.h"

#include <algorithm>

#include "dither/exact_series.h"

namespace xmas {

namespace {

using series::exp;
using series::ln;

constexpr double decode(double s) {
  return s <= 0.04045 ? s / 12.92 : exp(2.4 * ln((s + 0.055) / 1.055));
}

constexpr std::array<double, 256> linearOfBytes() {
  std::array<double, 256> out{};
  for (int i = 0; i < 256; ++i) out[size_t(i)] = decode(i / 255.0);
  return out;
}

// The linear light where the encoded value is halfway between byte b and b + 1.
constexpr std::array<double, 255> halfways() {
  std::array<double, 255> out{};
  for (int i = 0; i < 255; ++i) out[size_t(i)] = decode((i + 0.5) / 255.0);
  return out;
}

constexpr std::array<double, 256> LINEAR = linearOfBytes();
constexpr std::array<double, 255> HALFWAY = halfways();

constexpr std::array<float, 255> HALFWAY_FLOAT = [] {
  std::array<float, 255> out{};
  for (size_t i = 0; i < 255; ++i) out[i] = static_cast<float>(HALFWAY[i]);
  return out;
}();

constexpr std::array<int32_t, 255> HALFWAY_16 = [] {
  std::array<int32_t, 255> out{};
  // The smallest integer linear value that encodes to byte i + 1.
  for (size_t i = 0; i < 255; ++i) {
    const double scaled = HALFWAY[i] * LINEAR_ONE;
    auto n = static_cast<int32_t>(scaled);
    if (n < scaled) ++n;
    out[i] = n;
  }
  return out;
}();

}  // namespace

const std::array<float, 256> SRGB_TO_LINEAR = [] {
  std::array<float, 256> out{};
  for (size_t i = 0; i < 256; ++i) out[i] = static_cast<float>(LINEAR[i]);
  return out;
}();

const std::array<int32_t, 256> SRGB_TO_LINEAR16 = [] {
  std::array<int32_t, 256> out{};
  for (size_t i = 0; i < 256; ++i) out[i] = static_cast<int32_t>(LINEAR[i] * LINEAR_ONE + 0.5);
  return out;
}();

uint8_t linearToSrgb(float linear) {
  // The number of halfway points at or below it is the byte.
  return static_cast<uint8_t>(std::upper_bound(HALFWAY_FLOAT.begin(), HALFWAY_FLOAT.end(), linear) -
                              HALFWAY_FLOAT.begin());
}

uint8_t linear16ToSrgb(int32_t linear) {
  return static_cast<uint8_t>(std::upper_bound(HALFWAY_16.begin(), HALFWAY_16.end(), linear) -
                              HALFWAY_16.begin());
}

}  // namespace xmas
