// The linear-light tables and the dithering built on them: right by the sRGB formula, and the
// same bits wherever they are built (the card maker's page builds them for the browser).

#include "dither/srgb_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dither/quantise.h"
#include "dither/resample.h"
#include "picture/index_page.h"
#include "support/colour_difference.h"

namespace xmas {
namespace {

double srgbFormula(int byte) {
  const double s = byte / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

TEST(PictureLight, TheTablesFollowTheSrgbFormulaAndRoundTrip) {
  for (int i = 0; i < 256; ++i) {
    EXPECT_NEAR(SRGB_TO_LINEAR[size_t(i)], srgbFormula(i), 1e-7) << i;
    EXPECT_NEAR(SRGB_TO_LINEAR16[size_t(i)], srgbFormula(i) * LINEAR_ONE, 0.5 + 1e-6) << i;
    EXPECT_EQ(linearToSrgb(SRGB_TO_LINEAR[size_t(i)]), i);
    EXPECT_EQ(linear16ToSrgb(SRGB_TO_LINEAR16[size_t(i)]), i);
  }
  // Beyond the range of light, the ends.
  EXPECT_EQ(linearToSrgb(-0.5f), 0);
  EXPECT_EQ(linearToSrgb(7.0f), 255);
  EXPECT_EQ(linear16ToSrgb(-100), 0);
  EXPECT_EQ(linear16ToSrgb(LINEAR_ONE * 2), 255);
  // Halfway in the encoded scale between 127 and 128 (0.2140 of the light) rounds up.
  EXPECT_EQ(linearToSrgb(static_cast<float>(srgbFormula(127) + 1e-4)), 127);
  EXPECT_EQ(linear16ToSrgb(static_cast<int32_t>(
                std::ceil((std::pow((127.5 / 255 + 0.055) / 1.055, 2.4)) * LINEAR_ONE))),
            128);
}

// FNV-1a of the bytes: a change of any index shows.
uint64_t fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(PictureLight, ThePictureOfAFixedPhotoIsPinnedBitForBit) {
  // A made-up photo of smooth light and colour, 1000 x 700 with a 4:3 crop to make: the
  // resampling, the crop and the dithering all take part. The fingerprint was taken from the
  // picture looked at (a smooth sky of blues above warm fields, no rings), and holds wherever
  // the same sources are built.
  RgbImage photo{1000, 700, {}};
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1000; ++x)
      photo.rgb.insert(photo.rgb.end(), {uint8_t(y < 350 ? 90 + x / 20 : 200 - y / 10),
                                         uint8_t(y < 350 ? 140 + y / 5 : 150 - x / 12),
                                         uint8_t(y < 350 ? 230 - y / 8 : 60 + (x * y) % 40)});
  const IndexPage page = quantiseToPage(fitToPage(photo), Dither::FloydSteinberg);
  EXPECT_EQ(fingerprint(page), 10793938799752248497u) << fingerprint(page);
}

TEST(PictureLight, ASmoothSkyHasNoBandsAfterTheBlur) {
  // A sky from deep blue at the top to a pale haze at the horizon, as a photo's 640 x 350 page.
  RgbImage sky{640, 350, {}};
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      sky.rgb.insert(sky.rgb.end(), {uint8_t(40 + y * 170 / 350), uint8_t(90 + y * 130 / 350),
                                     uint8_t(200 + y * 40 / 350)});
  const IndexPage page = quantiseToPage(sky, Dither::FloydSteinberg);
  const RgbImage shown{640, 350, pageToDefaultRgb(page)};
  const std::vector<float> d = test::blurredDifferences(sky, shown);
  // Each row's mean difference (a band shows as rows far worse than their neighbours), away
  // from the edges where the blur runs out of page.
  std::vector<double> rows;
  for (int y = 4; y < 346; ++y) {
    double sum = 0;
    for (int x = 4; x < 636; ++x) sum += d[size_t(y) * 640 + size_t(x)];
    rows.push_back(sum / 632);
  }
  double worst = 0, worstJump = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    worst = std::max(worst, rows[i]);
    if (i > 0) worstJump = std::max(worstJump, std::abs(rows[i] - rows[i - 1]));
  }
  // Measured 3.8 and 1.1; the nearest colours without dithering band at 62 and 26.
  EXPECT_LT(worst, 5.0) << worst;
  EXPECT_LT(worstJump, 1.5) << worstJump;
}

TEST(PictureLight, AYellowThePaletteCannotMixLooksNearerThanDiffusionAlone) {
  // A petal's yellow: no mix of the 16 colours has so little blue at that lightness. Diffusing
  // toward it piled up error that light red paid back, and the field looked salmon from a
  // distance (blurred difference 20.5); aimed at the nearest mix and refined against the
  // blurred difference, it looks a paler yellow (17.8).
  const Rgb petal = {250, 200, 0};
  RgbImage field{640, 350, {}};
  for (int i = 0; i < PAGE_PIXELS; ++i)
    field.rgb.insert(field.rgb.end(), petal.begin(), petal.end());
  const RgbImage shown{640, 350, pageToDefaultRgb(quantiseToPage(field, Dither::FloydSteinberg))};
  const double difference = test::meanBlurredDifference(field, shown);
  EXPECT_LT(difference, 18.5) << difference;
}

}  // namespace
}  // namespace xmas
