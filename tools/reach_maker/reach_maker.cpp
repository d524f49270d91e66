// Writes src/dither/palette_reach_table.inc: for a 17 x 17 x 17 grid of sRGB colours, how far each
// must move in linear light to be the nearest colour, in CIE Lab, that the default palette's
// colours can mix. Run by hand when the palette changes (`cmake --build BUILD --target
// xmascard-reach-maker`, then `BUILD/tools/xmascard-reach-maker >
// src/dither/palette_reach_table.inc`): the table is data, so the tool and the browser read the
// same numbers, whatever a C library's cube root gives here.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "dither/palette_reach.h"
#include "dither/srgb_light.h"
#include "picture/index_page.h"

namespace {

using Light = std::array<double, 3>;

Light lab(const Light& rgb) {
  const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
  const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double distance(const Light& a, const Light& b) {
  const Light p = lab(a), q = lab(b);
  return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// The mix of the palette nearest in Lab: from the nearest colour, steps toward any colour of the
// palette while they bring it nearer, shorter and shorter. A colour the palette can mix is its
// own nearest mix.
Light nearestMix(const Light& wanted, const std::array<Light, 16>& palette) {
  Light best = palette[0];
  double bestDistance = distance(wanted, best);
  for (const Light& c : palette)
    if (distance(wanted, c) < bestDistance) best = c, bestDistance = distance(wanted, c);
  for (int step = 0; step < 600; ++step) {
    const double size = 0.5 / (1 + step * 0.05);
    bool nearer = false;
    for (const Light& c : palette)
      for (const double t : {size, size * 0.3, size * 0.1, size * 0.03}) {
        Light mix{};
        for (size_t k = 0; k < 3; ++k) mix[k] = best[k] * (1 - t) + c[k] * t;
        const double d = distance(wanted, mix);
        if (d < bestDistance - 1e-9) best = mix, bestDistance = d, nearer = true;
      }
    if (!nearer && size < 0.002) break;
  }
  return best;
}

}  // namespace

int main() {
  std::array<Light, 16> palette{};
  const auto colours = xmas::defaultColours();
  for (size_t i = 0; i < 16; ++i)
    for (size_t k = 0; k < 3; ++k) palette[i][k] = xmas::SRGB_TO_LINEAR[colours[i][k]];
  std::printf("// Written by tools/reach_maker/reach_maker.cpp; see there.\n");
  for (int r = 0; r < xmas::REACH_NODES; ++r)
    for (int g = 0; g < xmas::REACH_NODES; ++g) {
      for (int b = 0; b < xmas::REACH_NODES; ++b) {
        const std::array<int, 3> node = {r, g, b};
        Light wanted{};
        for (size_t k = 0; k < 3; ++k)
          wanted[k] = xmas::SRGB_TO_LINEAR[size_t(xmas::reachNodeByte(node[k]))];
        const Light mix = nearestMix(wanted, palette);
        // Within half a unit of Lab the search has found the colour itself, short only by its
        // last step: a colour the palette can mix stays where it is.
        const bool mixable = distance(wanted, mix) < 0.5;
        for (size_t k = 0; k < 3; ++k) {
          const double move = mixable ? 0 : (mix[k] - wanted[k]) * xmas::LINEAR_ONE;
          std::printf("%ld,", std::lround(move / xmas::REACH_MOVE_UNIT));
        }
      }
      std::printf("\n");
    }
}
