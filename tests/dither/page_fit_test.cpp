#include "dither/page_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace xmas {
namespace {

using Way = PageFit::Way;

struct FitCase {
  int width, height;
  PhotoFit fit;
  std::optional<CropCentre> centre;
  Way way;
  CropBox crop;  // for Way::Cropped
};

// A page and a 4:3 photo are never cropped or padded, whatever was asked; the other shapes
// are, as asked.
const FitCase FIT_CASES[] = {
    {640, 350, PhotoFit::Crop, std::nullopt, Way::AsPage, {}},
    {640, 350, PhotoFit::Pad, CropCentre{0, 0}, Way::AsPage, {}},
    {640, 480, PhotoFit::Crop, CropCentre{0, 0}, Way::Scaled, {}},
    {4000, 3000, PhotoFit::Pad, std::nullopt, Way::Scaled, {}},
    {900, 500, PhotoFit::Pad, std::nullopt, Way::Padded, {}},
    // Wide: 667 of 900 columns, in the middle.
    {900, 500, PhotoFit::Crop, std::nullopt, Way::Cropped, {116, 0, 667, 500}},
    // Tall: the crop's top a third of the way down the spare height, or where it is put.
    {500, 900, PhotoFit::Crop, std::nullopt, Way::Cropped, {0, 175, 500, 375}},
    {500, 900, PhotoFit::Crop, CropCentre{50, 0}, Way::Cropped, {0, 0, 500, 375}},
    {500, 900, PhotoFit::Crop, CropCentre{50, 100}, Way::Cropped, {0, 525, 500, 375}},
    // 641 x 350 is no page: its pixels are square.
    {641, 350, PhotoFit::Crop, std::nullopt, Way::Cropped, {87, 0, 467, 350}},
};

TEST(PageFit, APageAndAFourByThreePhotoAreTakenWholeOthersAsAsked) {
  for (const FitCase& c : FIT_CASES) {
    const PageFit got = choosePageFit(c.width, c.height, c.fit, c.centre);
    const std::string which = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(got.way, c.way) << which;
    if (c.way != Way::Cropped) continue;
    EXPECT_EQ(got.crop.left, c.crop.left) << which;
    EXPECT_EQ(got.crop.top, c.crop.top) << which;
    EXPECT_EQ(got.crop.width, c.crop.width) << which;
    EXPECT_EQ(got.crop.height, c.crop.height) << which;
  }
}

// A photo of a white left half and a red right half.
RgbImage halves(int width, int height) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<uint8_t, 3> c =
          x < width / 2 ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{255, 0, 0};
      image.rgb.insert(image.rgb.end(), c.begin(), c.end());
    }
  return image;
}

std::array<uint8_t, 3> at(const RgbImage& image, int x, int y) {
  const auto i = static_cast<size_t>((y * image.width + x) * 3);
  return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

TEST(PageFit, ThePageHoldsWhatTheWayKeeps) {
  constexpr std::array<uint8_t, 3> WHITE{255, 255, 255}, RED{255, 0, 0}, BLACK{0, 0, 0};
  // 400 x 600 padded is 800 x 600: the photo in the middle half, black beside it.
  const RgbImage padded = photoToPage(halves(400, 600), {Way::Padded, {}});
  ASSERT_EQ(padded.width, 640);
  ASSERT_EQ(padded.height, 350);
  EXPECT_EQ(at(padded, 100, 175), BLACK);
  EXPECT_EQ(at(padded, 200, 175), WHITE);
  EXPECT_EQ(at(padded, 440, 175), RED);
  EXPECT_EQ(at(padded, 540, 175), BLACK);
  // The crop of the right quarter of a 1600 x 300 photo is red throughout.
  const RgbImage cropped = photoToPage(halves(1600, 300), {Way::Cropped, {1200, 0, 400, 300}});
  EXPECT_EQ(at(cropped, 0, 0), RED);
  EXPECT_EQ(at(cropped, 639, 349), RED);
  // A page keeps its pixels as they are.
  const RgbImage page = halves(640, 350);
  EXPECT_EQ(photoToPage(page, {Way::AsPage, {}}).rgb, page.rgb);
}

}  // namespace
}  // namespace xmas
