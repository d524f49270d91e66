// Photos whose colours are not plain sRGB: HEIC and AVIF that name wider primaries by code
// instead of carrying a profile, and CMYK JPEGs from scanners and print tools. Each is read
// as the sRGB colours a viewer shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/png_file.h"
#include "photo/photo_reader.h"
#include "support/colour_difference.h"
#include "support/photo_files.h"
#include "support/scratch_folder.h"

namespace xmas {
namespace {

namespace fs = std::filesystem;
using Colour = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

// Mild colours, inside sRGB's gamut in every space below, as 8-bit values.
const std::vector<std::array<uint8_t, 3>> SWATCHES = {{200, 120, 80},  {110, 140, 120},
                                                      {100, 110, 170}, {128, 128, 128},
                                                      {220, 200, 170}, {60, 40, 30}};
constexpr int SWATCH = 32;  // each swatch a square this wide, side by side

RgbImage swatches() {
  RgbImage image{SWATCH * int(SWATCHES.size()), SWATCH, {}};
  for (int y = 0; y < SWATCH; ++y)
    for (const auto& s : SWATCHES)
      for (int x = 0; x < SWATCH; ++x) image.rgb.insert(image.rgb.end(), s.begin(), s.end());
  return image;
}

double toLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The swatch's colour in the given linear-light RGB space, as sRGB linear light.
std::array<float, 3> inSrgb(const std::array<uint8_t, 3>& value, const Matrix& toSrgb) {
  std::array<float, 3> out{};
  for (size_t r = 0; r < 3; ++r) {
    double sum = 0;
    for (size_t c = 0; c < 3; ++c) sum += toSrgb[r][c] * toLinear(value[c] / 255.0);
    out[r] = static_cast<float>(sum);
  }
  return out;
}

// The mean colour of the middle of swatch i, as linear light.
std::array<float, 3> swatchAt(const RgbImage& image, size_t i) {
  std::array<float, 3> sum{};
  int n = 0;
  for (int y = SWATCH / 4; y < SWATCH * 3 / 4; ++y)
    for (int x = int(i) * SWATCH + SWATCH / 4; x < int(i) * SWATCH + SWATCH * 3 / 4; ++x, ++n)
      for (size_t c = 0; c < 3; ++c)
        sum[c] +=
            test::srgbToLinear(image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3 + c]);
  for (float& v : sum) v /= float(n);
  return sum;
}

double deltaE(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const auto p = test::lab(a), q = test::lab(b);
  return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

class PhotoColour : public testing::Test, protected test::ScratchFolder {
 protected:
  PhotoColour() : ScratchFolder("photo-colour-tests") {
    writePngRgb(path("swatches.png"), swatches().width, swatches().height, swatches().rgb);
  }

  static bool make(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  Photo read(const std::string& name) const { return readPhotoBytes(name, bytes(name)); }
  // Each swatch of the photo against what it should show, within maxDeltaE (CIE76).
  static void expectSwatches(const Photo& photo, const Matrix& toSrgb, double maxDeltaE,
                             const std::string& what) {
    ASSERT_EQ(photo.image.width, SWATCH * int(SWATCHES.size())) << what;
    for (size_t i = 0; i < SWATCHES.size(); ++i)
      EXPECT_LE(deltaE(swatchAt(photo.image, i), inSrgb(SWATCHES[i], toSrgb)), maxDeltaE)
          << what << ", swatch " << i;
  }
};

constexpr Matrix SAME = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Linear Display P3 (D65) to linear sRGB, and BT.2020 to BT.709 (ITU-R BT.2087).
constexpr Matrix FROM_P3 = {{{1.2249401, -0.2249404, 0.0},
                             {-0.0420569, 1.0420571, 0.0},
                             {-0.0196376, -0.0786361, 1.0982735}}};
constexpr Matrix FROM_BT2020 = {
    {{1.6605, -0.5876, -0.0728}, {-0.1246, 1.1329, -0.0083}, {-0.0182, -0.1006, 1.1187}}};

struct Tagged {
  std::string name;
  int primaries;  // H.273 code points, with sRGB's curve
  Matrix toSrgb;
};

class CodedPrimaries : public PhotoColour, public testing::WithParamInterface<Tagged> {};

// The PNG's values are taken as the tagged space's and made into AVIFs, coded with BT.709's
// matrix at full and at studio range: each reads back as those colours seen in sRGB. (This
// heif-enc writes no nclx box, so HEIC is not made here; libheif reads both alike.)
TEST_P(CodedPrimaries, AreShownAsTheirColoursInSrgb) {
  if (!make("command -v avifenc")) GTEST_SKIP() << "no avifenc";
  const std::string p = std::to_string(GetParam().primaries);
  for (const char* range : {"full", "limited"}) {
    const std::string name = std::string(range) + ".avif";
    ASSERT_TRUE(make("avifenc --cicp " + p + "/13/1 -r " + range + " -y 444 --min 0 --max 0 -s 8 " +
                     path("swatches.png") + " " + path(name)));
    const Photo photo = read(name);
    // The dark swatch's 8-bit values are rounded twice (to Y'CbCr and out of the primaries),
    // each step a unit of CIE76 there.
    expectSwatches(photo, GetParam().toSrgb, 2.5, name);
    EXPECT_EQ(photo.profileConverted, GetParam().primaries != 1) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Spaces, CodedPrimaries,
                         testing::Values(Tagged{"sRGB", 1, SAME}, Tagged{"DisplayP3", 12, FROM_P3},
                                         Tagged{"BT2020", 9, FROM_BT2020}),
                         [](const testing::TestParamInfo<Tagged>& info) {
                           return info.param.name;
                         });

// ImageMagick writes the inks of its CMYK as Adobe does, inverted, without a profile: the
// plain inverse gives the PNG's colours back.
TEST_F(PhotoColour, ACmykJpegWithoutAProfileGivesItsColoursBack) {
  if (!make("command -v convert")) GTEST_SKIP() << "no ImageMagick";
  ASSERT_TRUE(make("convert " + path("swatches.png") + " -colorspace CMYK -quality 95 " +
                   path("inks.jpg")));
  const Photo photo = read("inks.jpg");
  EXPECT_EQ(photo.format, "JPEG");
  expectSwatches(photo, SAME, 2.0, "inks.jpg");
}

// Inks as print's own convention has them, 0 for none, in a JPEG without Adobe's marker (as
// some scanners write them): the plain inverse without Adobe's inversion.
TEST_F(PhotoColour, ACmykJpegWithoutAdobesMarkerIsReadAsPlainInks) {
  const RgbImage image = swatches();
  std::vector<uint8_t> inks;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    const uint8_t* rgb = &image.rgb[i];
    // Grey taken out as black ink: the rest of each colour as cyan, magenta and yellow over it.
    const int k = 255 - std::max({rgb[0], rgb[1], rgb[2]});
    for (size_t c = 0; c < 3; ++c)
      inks.push_back(static_cast<uint8_t>(k == 255 ? 0 : 255 - rgb[c] * 255 / (255 - k)));
    inks.push_back(static_cast<uint8_t>(k));
  }
  std::ofstream(path("plain.jpg"), std::ios::binary)
      << test::jpegOf(inks.data(), image.width, image.height, 4, JCS_CMYK, 95, false);
  expectSwatches(read("plain.jpg"), SAME, 2.0, "plain.jpg");
}

// Converted into a press profile and carrying it, a CMYK JPEG's colours come back through the
// profile as ImageMagick's own conversion (lcms2 too) brings them back.
TEST_F(PhotoColour, ACmykJpegWithItsProfileIsConvertedThroughIt) {
  const std::string icc = "/usr/share/color/icc/ghostscript/";
  if (!make("command -v convert") || !fs::exists(icc + "ps_cmyk.icc") ||
      !fs::exists(icc + "srgb.icc"))
    GTEST_SKIP() << "no ImageMagick or ghostscript's profiles";
  ASSERT_TRUE(make("convert " + path("swatches.png") + " -profile " + icc + "srgb.icc -profile " +
                   icc + "ps_cmyk.icc -quality 95 " + path("press.jpg")));
  ASSERT_TRUE(
      make("convert " + path("press.jpg") + " -profile " + icc + "srgb.icc " + path("back.png")));
  const RgbImage back = readPng(path("back.png"));
  const Photo photo = read("press.jpg");
  EXPECT_TRUE(photo.profileConverted);
  ASSERT_EQ(photo.image.width, back.width);
  for (size_t i = 0; i < SWATCHES.size(); ++i)
    EXPECT_LE(deltaE(swatchAt(photo.image, i), swatchAt(back, i)), 2.0) << "swatch " << i;
}

}  // namespace
}  // namespace xmas
