#pragma once
// sRGB bytes to linear light and back by tables of fixed numbers, so that the tool and the
// card maker's page (the same sources built for the browser) give the same bits: the tables are
// computed at compile time with nothing but exactly rounded + - * /, never through a libm's
// pow, whose last bit differs between C libraries.

#include <array>
#include <cstdint>

namespace xmas {

// Linear light of each sRGB byte: as a float in 0..1, and as an integer in 0..LINEAR_ONE.
extern const std::array<float, 256> SRGB_TO_LINEAR;
constexpr int32_t LINEAR_ONE = 65535;
extern const std::array<int32_t, 256> SRGB_TO_LINEAR16;

// The sRGB byte nearest in the encoded scale (as rounding the encoded value would give) to a
// linear light in 0..1, or in 0..LINEAR_ONE; values outside are clamped.
uint8_t linearToSrgb(float linear);
uint8_t linear16ToSrgb(int32_t linear);

}  // namespace xmas
