#include "card_picture.h"

#include <algorithm>
#include <cmath>

#include "picture_quantise.h"
#include "picture_resample.h"
#include "picture_writer.h"

namespace xmas {

namespace {

bool isFourByThree(int width, int height) {
  return int64_t{width} * 3 == int64_t{height} * 4;
}

RgbImage cut(const RgbImage& image, const CropFrame& f) {
  RgbImage out{f.width, f.height, std::vector<uint8_t>(size_t(f.width) * f.height * 3)};
  const size_t row = size_t(f.width) * 3;
  for (int y = 0; y < f.height; ++y)
    std::copy_n(image.rgb.begin() +
                    static_cast<std::ptrdiff_t>(((f.top + y) * size_t(image.width) + f.left) * 3),
                row, out.rgb.begin() + static_cast<std::ptrdiff_t>(y * row));
  return out;
}

}  // namespace

CropFrame cropFrame(int width, int height, double xPercent, double yPercent) {
  CropFrame f{0, 0, width, height};
  if (int64_t{width} * 3 > int64_t{height} * 4)
    f.width = std::max(1, static_cast<int>(std::lround(height * 4.0 / 3.0)));
  else
    f.height = std::max(1, static_cast<int>(std::lround(width * 3.0 / 4.0)));
  if (xPercent < 0) {
    f.left = (width - f.width) / 2;
    f.top = (height - f.height) / 2;
    return f;
  }
  const auto place = [](double percent, int whole, int part) {
    const long at = std::lround(percent / 100.0 * whole - part / 2.0);
    return static_cast<int>(std::clamp<long>(at, 0, whole - part));
  };
  f.left = place(xPercent, width, f.width);
  f.top = place(yPercent, height, f.height);
  return f;
}

std::string pictureFromPhoto(const RgbImage& photo, PhotoFit fit, double xPercent,
                             double yPercent) {
  RgbImage image = photo;
  if (image.width != PAGE_WIDTH || image.height != PAGE_HEIGHT) {
    if (!isFourByThree(image.width, image.height)) {
      if (fit == PhotoFit::Pad)
        image = padToFourByThree(image);
      else if (xPercent >= 0)
        image = cut(image, cropFrame(image.width, image.height, xPercent, yPercent));
    }
    image = fitToPage(image);
  }
  return encodePictureFile(quantiseToPage(image, Dither::FloydSteinberg));
}

}  // namespace xmas
