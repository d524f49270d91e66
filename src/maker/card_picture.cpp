#include "card_picture.h"

#include <optional>

#include "picture_quantise.h"
#include "picture_writer.h"

namespace xmas {

namespace {

bool isFourByThree(int width, int height) {
  return int64_t{width} * 3 == int64_t{height} * 4;
}

std::optional<CropCentre> centre(double xPercent, double yPercent) {
  if (xPercent < 0) return std::nullopt;
  return CropCentre{xPercent, yPercent};
}

}  // namespace

CropBox cropFrame(int width, int height, double xPercent, double yPercent) {
  return fourByThreeCrop(width, height, centre(xPercent, yPercent));
}

std::string pictureFromPhoto(const RgbImage& photo, PhotoFit fit, double xPercent,
                             double yPercent) {
  RgbImage image = photo;
  if (image.width != PAGE_WIDTH || image.height != PAGE_HEIGHT) {
    if (isFourByThree(image.width, image.height)) {
      image = fitToPage(image);
    } else if (fit == PhotoFit::Pad) {
      image = fitToPageOnBlack(image);
    } else {
      image = fitToPage(image, cropFrame(image.width, image.height, xPercent, yPercent));
    }
  }
  return encodePictureFile(quantiseToPage(image, Dither::FloydSteinberg));
}

}  // namespace xmas
