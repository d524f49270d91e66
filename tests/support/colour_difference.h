#pragma once
// How far a 640 x 350 page looks from a photo at a viewer's distance: both taken to linear
// light, blurred by a Gaussian of 1.5 display pixels (the page is shown at 640 x 480, so its
// pixels are 480/350 display pixels tall), then the mean CIE76 colour difference in Lab.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/rgb_image.h"

namespace xmas::test {

using LinearImage = std::vector<std::array<float, 3>>;

inline float srgbToLinear(uint8_t v) {
  const float s = v / 255.0f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

// One axis of a separable Gaussian blur, edges clamped.
inline LinearImage blurAxis(const LinearImage& in, int width, int height, float sigma, bool rows) {
  const int reach = static_cast<int>(std::ceil(sigma * 3));
  std::vector<float> kernel;
  float total = 0;
  for (int i = -reach; i <= reach; ++i) {
    kernel.push_back(std::exp(-0.5f * i * i / (sigma * sigma)));
    total += kernel.back();
  }
  for (float& k : kernel) k /= total;
  LinearImage out(in.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::array<float, 3> sum{};
      for (int i = -reach; i <= reach; ++i) {
        const int sx = rows ? std::clamp(x + i, 0, width - 1) : x;
        const int sy = rows ? y : std::clamp(y + i, 0, height - 1);
        const auto& p = in[size_t(sy) * size_t(width) + size_t(sx)];
        for (size_t c = 0; c < 3; ++c) sum[c] += kernel[size_t(i + reach)] * p[c];
      }
      out[size_t(y) * size_t(width) + size_t(x)] = sum;
    }
  return out;
}

inline LinearImage blurredLinear(const RgbImage& image) {
  LinearImage linear(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < linear.size(); ++i)
    for (size_t c = 0; c < 3; ++c) linear[i][c] = srgbToLinear(image.rgb[i * 3 + c]);
  const float sigmaX = 1.5f, sigmaY = 1.5f * 350.0f / 480.0f;
  return blurAxis(blurAxis(linear, image.width, image.height, sigmaX, true), image.width,
                  image.height, sigmaY, false);
}

inline std::array<float, 3> lab(const std::array<float, 3>& rgb) {
  const float x = 0.4124f * rgb[0] + 0.3576f * rgb[1] + 0.1805f * rgb[2];
  const float y = 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
  const float z = 0.0193f * rgb[0] + 0.1192f * rgb[1] + 0.9505f * rgb[2];
  const auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  const float fx = f(x / 0.95047f), fy = f(y), fz = f(z / 1.08883f);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Each pixel's colour difference after the blur.
inline std::vector<float> blurredDifferences(const RgbImage& a, const RgbImage& b) {
  const LinearImage la = blurredLinear(a), lb = blurredLinear(b);
  std::vector<float> out(la.size());
  for (size_t i = 0; i < la.size(); ++i) {
    const auto p = lab(la[i]), q = lab(lb[i]);
    out[i] = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                       (p[2] - q[2]) * (p[2] - q[2]));
  }
  return out;
}

inline double meanBlurredDifference(const RgbImage& a, const RgbImage& b) {
  const std::vector<float> d = blurredDifferences(a, b);
  double sum = 0;
  for (const float v : d) sum += v;
  return sum / static_cast<double>(d.size());
}

}  // namespace xmas::test
