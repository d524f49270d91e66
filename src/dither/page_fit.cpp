/*
 * Fits a photo to the page in two steps: choosePageFit picks the way from the dimensions alone,
 * then photoToPage applies it to the pixels.
 */
#include "dither/page_fit.h"

#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

bool isFourByThree(int width, int height) {
  // Cross-multiplied in 64 bits, so nothing rounds or overflows: 1024 x 768 gives 3072 on both
  // sides.
  return int64_t{width} * 3 == int64_t{height} * 4;
}

PageFit choosePageFit(int width, int height, PhotoFit fit, std::optional<CropCentre> centre) {
  // Tested first because 640 x 350 is not 4:3 (1920 against 1400) and would otherwise be padded or
  // cropped.
  if (width == PAGE_WIDTH && height == PAGE_HEIGHT) return {PageFit::Way::AsPage, {}};
  if (isFourByThree(width, height)) return {PageFit::Way::Scaled, {}};
  if (fit == PhotoFit::Pad) return {PageFit::Way::Padded, {}};
  return {PageFit::Way::Cropped, fourByThreeCrop(width, height, centre)};
}

RgbImage photoToPage(const RgbImage& photo, const PageFit& fit) {
  switch (fit.way) {
    case PageFit::Way::AsPage:
      return photo;
    case PageFit::Way::Scaled:
      return fitToPage(photo);
    case PageFit::Way::Cropped:
      return fitToPage(photo, fit.crop);
    case PageFit::Way::Padded:
      return fitToPageOnBlack(photo);
  }
  // Reached only when way holds none of the four values.
  return photo;
}

}  // namespace xmas
