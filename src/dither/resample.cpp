#include "dither/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "dither/srgb_light.h"
#include "machine/machine_shape.h"

namespace xmas {

namespace {

// For one output cell [i * step, (i + 1) * step) of the source axis: the source pixels it
// covers and the share of each.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Span> spans(int sourceOffset, int sourceLength, int outLength) {
  std::vector<Span> out(static_cast<size_t>(outLength));
  const double step = static_cast<double>(sourceLength) / outLength;
  for (int i = 0; i < outLength; ++i) {
    const double from = i * step;
    const double to = (i + 1) * step;
    Span& s = out[static_cast<size_t>(i)];
    s.first = static_cast<int>(std::floor(from));
    const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
    for (int p = s.first; p <= last; ++p) {
      const double cover = std::min(to, p + 1.0) - std::max(from, static_cast<double>(p));
      s.weights.push_back(static_cast<float>(cover / step));
    }
    s.first += sourceOffset;
  }
  return out;
}

}  // namespace

CropBox fourByThreeCrop(int width, int height, std::optional<CropCentre> centre) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("the image is empty");
  // 4:3: width : height = 4 : 3 in square pixels.
  CropBox box{0, 0, width, height};
  const bool wider = int64_t{width} * 3 > int64_t{height} * 4;
  if (wider)
    box.width = std::max(1, static_cast<int>(std::lround(height * 4.0 / 3.0)));
  else
    box.height = std::max(1, static_cast<int>(std::lround(width * 3.0 / 4.0)));
  if (!centre) {
    box.left = (width - box.width) / 2;
    box.top = (height - box.height) / 3;
    return box;
  }
  const auto place = [](double percent, int length, int crop) {
    const long at = std::lround(percent / 100.0 * length - crop / 2.0);
    return static_cast<int>(std::clamp<long>(at, 0, length - crop));
  };
  box.left = place(centre->x, width, box.width);
  box.top = place(centre->y, height, box.height);
  return box;
}

RgbImage fitToPage(const RgbImage& image) {
  return fitToPage(image, fourByThreeCrop(image.width, image.height));
}

RgbImage fitToPage(const RgbImage& image, const CropBox& box) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("the image is empty");
  if (box.width <= 0 || box.height <= 0 || box.left < 0 || box.top < 0 ||
      box.left + box.width > image.width || box.top + box.height > image.height)
    throw std::invalid_argument("the crop lies outside the image");
  const int left = box.left, top = box.top, cropWidth = box.width, cropHeight = box.height;
  const std::array<float, 256>& linear = SRGB_TO_LINEAR;

  const std::vector<Span> columns = spans(left, cropWidth, PAGE_WIDTH);
  const std::vector<Span> rows = spans(top, cropHeight, PAGE_HEIGHT);
  RgbImage out;
  out.width = PAGE_WIDTH;
  out.height = PAGE_HEIGHT;
  out.rgb.resize(static_cast<size_t>(PAGE_WIDTH * PAGE_HEIGHT * 3));
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    const Span& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const Span& column = columns[static_cast<size_t>(x)];
      std::array<float, 3> sum{};
      for (size_t j = 0; j < row.weights.size(); ++j) {
        const size_t sourceRow = static_cast<size_t>(row.first) + j;
        for (size_t i = 0; i < column.weights.size(); ++i) {
          const float w = row.weights[j] * column.weights[i];
          const size_t at = (sourceRow * static_cast<size_t>(image.width) +
                             static_cast<size_t>(column.first) + i) *
                            3;
          for (size_t c = 0; c < 3; ++c) sum[c] += w * linear[image.rgb[at + c]];
        }
      }
      const size_t to = static_cast<size_t>(y * PAGE_WIDTH + x) * 3;
      for (size_t c = 0; c < 3; ++c) out.rgb[to + c] = linearToSrgb(sum[c]);
    }
  }
  return out;
}

RgbImage padToFourByThree(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("the image is empty");
  int width = image.width;
  int height = image.height;
  if (int64_t{image.width} * 3 > int64_t{image.height} * 4)
    height = static_cast<int>(std::lround(image.width * 3.0 / 4.0));
  else
    width = static_cast<int>(std::lround(image.height * 4.0 / 3.0));
  if (width == image.width && height == image.height) return image;
  RgbImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 0)};
  const int left = (width - image.width) / 2;
  const int top = (height - image.height) / 2;
  const size_t row = size_t(image.width) * 3;
  for (int y = 0; y < image.height; ++y)
    std::copy_n(
        image.rgb.begin() + static_cast<std::ptrdiff_t>(y * row), row,
        out.rgb.begin() + static_cast<std::ptrdiff_t>(((top + y) * size_t(width) + left) * 3));
  return out;
}

}  // namespace xmas
