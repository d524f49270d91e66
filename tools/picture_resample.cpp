/*
 * Brings an image of any size to the page by averaging the source area under each page pixel, in
 * linear light. fitToPage cuts a centred 4:3 crop, works out the coverage of each column and row
 * once, then combines the two for every pixel. padToFourByThree instead keeps the whole image and
 * adds black borders, without resampling.
 */
#include "picture_resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "machine/machine_shape.h"

namespace xmas {

namespace {

float toLinear(float s) {
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}
// The clamp matters because float weights may sum to slightly more than 1, and a result above 255
// would not fit the byte.
uint8_t toSrgbByte(float linear) {
  const float l = std::clamp(linear, 0.0f, 1.0f);
  const float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
  return static_cast<uint8_t>(std::lround(s * 255.0f));
}

// For one output cell [i * step, (i + 1) * step) of the source axis: the source pixels it
// covers and the share of each.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

// Shrinking 960 pixels to 640 gives a step of 1.5: cell 0 takes pixel 0 at 0.667 and pixel 1 at
// 0.333, cell 1 takes pixels 1 and 2 at 0.333 and 0.667. Each cell's weights sum to 1 apart from
// rounding. When enlarging, a cell that lies inside one pixel simply repeats it.
std::vector<Span> spans(int sourceOffset, int sourceLength, int outLength) {
  std::vector<Span> out(static_cast<size_t>(outLength));
  const double step = static_cast<double>(sourceLength) / outLength;
  for (int i = 0; i < outLength; ++i) {
    const double from = i * step;
    const double to = (i + 1) * step;
    Span& s = out[static_cast<size_t>(i)];
    s.first = static_cast<int>(std::floor(from));
    // Taking one off the ceiling leaves out a pixel that begins exactly where the cell ends; the
    // minimum guards against rounding past the last source pixel.
    const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
    for (int p = s.first; p <= last; ++p) {
      const double cover = std::min(to, p + 1.0) - std::max(from, static_cast<double>(p));
      s.weights.push_back(static_cast<float>(cover / step));
    }
    // The offset is added last, since the coverage above is computed in coordinates that start at
    // the crop's edge.
    s.first += sourceOffset;
  }
  return out;
}

}  // namespace

RgbImage fitToPage(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("the image is empty");
  // 4:3 crop: width : height = 4 : 3 in square pixels.
  int cropWidth = image.width;
  int cropHeight = image.height;
  // Cross-multiplying in 64 bits compares the ratios exactly. For 1920 x 1080, 5760 exceeds 4320,
  // so the width is cut to 1440 and left becomes 240.
  if (int64_t{image.width} * 3 > int64_t{image.height} * 4)
    cropWidth = std::max(1, static_cast<int>(std::lround(image.height * 4.0 / 3.0)));
  else
    cropHeight = std::max(1, static_cast<int>(std::lround(image.width * 3.0 / 4.0)));
  const int left = (image.width - cropWidth) / 2;
  const int top = (image.height - cropHeight) / 2;

  // A byte has only 256 values, so the costly power is computed once for each and not for every
  // sample.
  std::array<float, 256> linear{};
  for (int i = 0; i < 256; ++i) linear[static_cast<size_t>(i)] = toLinear(i / 255.0f);

  // The axes scale separately because page pixels are not square: a 1440 x 1080 crop shrinks 2.25
  // times across and about 3.09 times down.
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
          // The product of both shares is the part of the page pixel's area that this source pixel
          // covers.
          const float w = row.weights[j] * column.weights[i];
          const size_t at = (sourceRow * static_cast<size_t>(image.width) +
                             static_cast<size_t>(column.first) + i) *
                            3;
          for (size_t c = 0; c < 3; ++c) sum[c] += w * linear[image.rgb[at + c]];
        }
      }
      const size_t to = static_cast<size_t>(y * PAGE_WIDTH + x) * 3;
      for (size_t c = 0; c < 3; ++c) out.rgb[to + c] = toSrgbByte(sum[c]);
    }
  }
  return out;
}

RgbImage padToFourByThree(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("the image is empty");
  int width = image.width;
  int height = image.height;
  // A wide image gains height, any other gains width: 1080 x 1920 becomes 2560 x 1920 with 740
  // black columns on each side.
  if (int64_t{image.width} * 3 > int64_t{image.height} * 4)
    height = static_cast<int>(std::lround(image.width * 3.0 / 4.0));
  else
    width = static_cast<int>(std::lround(image.height * 4.0 / 3.0));
  if (width == image.width && height == image.height) return image;
  RgbImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 0)};
  // When the padding is odd, integer division puts the extra column on the right and, below, the
  // extra row at the bottom.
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
