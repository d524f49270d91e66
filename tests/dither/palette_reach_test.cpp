// Colours taken into the palette's reach before dithering: those it can mix are left alone.

#include "dither/palette_reach.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dither/srgb_light.h"
#include "support/colour_difference.h"

namespace xmas {
namespace {

TEST(PictureReach, ColoursThePaletteCanMixKeepTheirLight) {
  const std::array<std::array<uint8_t, 3>, 5> mixable = {
      {{128, 128, 128}, {30, 30, 30}, {200, 200, 210}, {100, 120, 170}, {120, 110, 90}}};
  for (const auto& rgb : mixable) {
    const auto light = reachableLight(rgb.data());
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(light[k], SRGB_TO_LINEAR16[rgb[k]])
          << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]) << " axis " << k;
  }
}

TEST(PictureReach, ABrightYellowWithoutBlueTakesSomeBlueAndStaysYellow) {
  // Every bright colour of the palette has a third of full blue or more: a bright yellow with
  // none is out of reach. Its nearest mix, as looked at: some blue, a little lighter (L 87
  // against 83), the hue kept within five degrees (92 against 87.5), less saturated.
  const std::array<uint8_t, 3> petal = {250, 200, 0};
  const auto light = reachableLight(petal.data());
  EXPECT_GT(light[2], LINEAR_ONE / 50);
  const auto moved = test::lab(
      {light[0] / float(LINEAR_ONE), light[1] / float(LINEAR_ONE), light[2] / float(LINEAR_ONE)});
  const auto wanted = test::lab({SRGB_TO_LINEAR[250], SRGB_TO_LINEAR[200], SRGB_TO_LINEAR[0]});
  const auto hue = [](const std::array<float, 3>& c) {
    return std::atan2(c[2], c[1]) * 180 / 3.14159265358979;
  };
  EXPECT_NEAR(moved[0], wanted[0], 6);
  EXPECT_NEAR(hue(moved), hue(wanted), 6);
}

}  // namespace
}  // namespace xmas
