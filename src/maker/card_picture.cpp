/*
 * Makes the picture file from a photo and works out the crop box, both reading the crop centre by
 * the same rule.
 */
#include "maker/card_picture.h"

#include <optional>

#include "dither/quantise.h"
#include "picture/picture_writer.h"

namespace xmas {

namespace {

std::optional<CropCentre> centre(double xPercent, double yPercent) {
  // Only x is tested: (-1, 50) gives no centre, while (30, -5) goes on with its negative y.
  if (xPercent < 0) return std::nullopt;
  return CropCentre{xPercent, yPercent};
}

}  // namespace

CropBox cropFrame(int width, int height, double xPercent, double yPercent) {
  return fourByThreeCrop(width, height, centre(xPercent, yPercent));
}

std::string pictureFromPhoto(const RgbImage& photo, PhotoFit fit, double xPercent,
                             double yPercent) {
  const PageFit way = choosePageFit(photo.width, photo.height, fit, centre(xPercent, yPercent));
  return encodePictureFile(quantiseToPage(photoToPage(photo, way), Dither::FloydSteinberg));
}

}  // namespace xmas
