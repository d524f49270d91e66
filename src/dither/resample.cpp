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

// The image placed at (left, top) on a black canvas of width x height, which is never made:
// only the image's own pixels are read, and the black ones add nothing to a sum.
struct Canvas {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// The box of the canvas scaled to 640 x 350 by area averaging in linear light.
RgbImage scaleToPage(const RgbImage& image, const Canvas& canvas, const CropBox& box) {
  const std::array<float, 256>& linear = SRGB_TO_LINEAR;
  // Black's light is nothing, so leaving it out of a sum leaves the sum as it was.
  if (linear[0] != 0.0f) throw std::logic_error("black has no light");
  const std::vector<Span> columns = spans(box.left, box.width, PAGE_WIDTH);
  const std::vector<Span> rows = spans(box.top, box.height, PAGE_HEIGHT);
  RgbImage out;
  out.width = PAGE_WIDTH;
  out.height = PAGE_HEIGHT;
  out.rgb.resize(static_cast<size_t>(PAGE_WIDTH * PAGE_HEIGHT * 3));
  // The part of a span's pixels [first, first + count) that lies on the image, which starts at
  // `offset` and is `length` long: [from, to) of the span's weights.
  const auto onImage = [](const Span& s, int offset, int length) {
    const int64_t first = s.first, count = static_cast<int64_t>(s.weights.size());
    const int64_t from = std::clamp<int64_t>(offset - first, 0, count);
    const int64_t to = std::clamp<int64_t>(offset + length - first, from, count);
    return std::pair<size_t, size_t>{size_t(from), size_t(to)};
  };
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    const Span& row = rows[static_cast<size_t>(y)];
    const auto [rowFrom, rowTo] = onImage(row, canvas.top, image.height);
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const Span& column = columns[static_cast<size_t>(x)];
      const auto [columnFrom, columnTo] = onImage(column, canvas.left, image.width);
      std::array<float, 3> sum{};
      for (size_t j = rowFrom; j < rowTo; ++j) {
        const size_t sourceRow = static_cast<size_t>(row.first - canvas.top) + j;
        for (size_t i = columnFrom; i < columnTo; ++i) {
          const float w = row.weights[j] * column.weights[i];
          const size_t at = (sourceRow * static_cast<size_t>(image.width) +
                             static_cast<size_t>(column.first - canvas.left) + i) *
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
  return scaleToPage(image, {image.width, image.height, 0, 0}, box);
}

RgbImage fitToPageOnBlack(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("the image is empty");
  int width = image.width;
  int height = image.height;
  if (int64_t{image.width} * 3 > int64_t{image.height} * 4)
    height = static_cast<int>(std::lround(image.width * 3.0 / 4.0));
  else
    width = static_cast<int>(std::lround(image.height * 4.0 / 3.0));
  const Canvas canvas{width, height, (width - image.width) / 2, (height - image.height) / 2};
  return scaleToPage(image, canvas, fourByThreeCrop(width, height));
}

}  // namespace xmas
