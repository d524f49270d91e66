/*
 * Fills the light tables once, before main, with the blend function that later serves the row
 * kernels, and reports whether the processor runs the SSSE3 ones.
 */
#include "present/scaler_kernels.h"

#include <algorithm>
#include <cmath>

namespace xmas::scaler_kernels {

namespace {

double srgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double linearToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

LightTables makeLightTables() {
  LightTables t{};
  constexpr double MOST = (1 << LightTables::LINEAR_BITS) - 1;
  for (int level = 0; level < 256; ++level)
    t.toLinear[static_cast<size_t>(level)] =
        static_cast<uint16_t>(std::lround(srgbToLinear(level / 255.0) * MOST));
  // Each entry stands for the linear values that share its top bits: their middle's level.
  constexpr double STEP = 1 << LightTables::BACK_SHIFT;
  for (size_t i = 0; i < t.toSrgb.size(); ++i) {
    const double light = (static_cast<double>(i) * STEP + (STEP - 1) / 2) / MOST;
    t.toSrgb[i] = static_cast<uint8_t>(std::lround(linearToSrgb(std::min(light, 1.0)) * 255));
  }
  // The two tables above must be full by now, as blendChannel reads both; it is handed `t` because
  // LIGHT does not hold them yet. Weight 256 counts too, hence 257 rows.
  for (uint32_t weight = 0; weight <= 256; ++weight)
    for (uint32_t a = 0; a < 4; ++a)
      for (uint32_t b = 0; b < 4; ++b)
        t.levelMix[weight][a * 4 + b] =
            static_cast<uint8_t>(blendChannel(t, a * 85, b * 85, weight));
  return t;
}

}  // namespace

const LightTables LIGHT = makeLightTables();

#if defined(__SSE2__)
// The scaler asks from a static initializer, so the processor data is set up here first.
bool ssse3::available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
#endif

}  // namespace xmas::scaler_kernels
