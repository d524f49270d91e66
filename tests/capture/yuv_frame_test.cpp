// The video's frames in 4:2:0: plain colours come back as they were, and a 2 x 2 of dots of
// different colours comes back closer than the matrix alone brings it.

#include "capture/video/yuv_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/card_colours.h"

namespace xmas {
namespace {

using Rgb = std::array<int, 3>;

constexpr auto PALETTE = test_support::CARD_COLOURS<int>;

uint32_t argb(const Rgb& c) {
  return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
}

struct Planes {
  explicit Planes(int width, int height, uint8_t fill = 0)
      : y(size_t(width) * size_t(height), fill),
        cb(size_t(width / 2) * size_t(height / 2), fill),
        cr(cb),
        width(width) {}
  YuvPlanes view() { return {y.data(), cb.data(), cr.data(), width, width / 2, width / 2}; }
  Rgb shown(int x, int py) const {
    uint8_t rgb[3];
    const size_t c = size_t(py / 2) * size_t(width / 2) + size_t(x / 2);
    yuvToRgb(y[size_t(py) * size_t(width) + size_t(x)], cb[c], cr[c], rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }
  std::vector<uint8_t> y, cb, cr;
  int width;
};

int difference(const Rgb& a, const Rgb& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST(YuvToRgb, StudioRangeBlackWhiteAndRed) {
  uint8_t rgb[3];
  yuvToRgb(16, 128, 128, rgb);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Rgb({0, 0, 0}));
  yuvToRgb(235, 128, 128, rgb);
  EXPECT_EQ(Rgb({rgb[0], rgb[1], rgb[2]}), Rgb({255, 255, 255}));
  yuvToRgb(81, 90, 240, rgb);  // BT.601's red
  EXPECT_LE(difference({rgb[0], rgb[1], rgb[2]}, {255, 0, 0}), 2);
}

TEST(YuvFrame, EachPlainColourComesBack) {
  for (const Rgb& colour : PALETTE) {
    const std::vector<uint32_t> frame(4, argb(colour));
    Planes planes(2, 2);
    YuvConverter(2, 2).convert(frame.data(), 2, planes.view());
    for (int i = 0; i < 4; ++i) EXPECT_LE(difference(planes.shown(i % 2, i / 2), colour), 3);
  }
}

// Every pair of the palette's colours as a checkerboard 2 x 2: never farther than BT.601's own
// luma leaves the dots under the shared colour sample, and on the whole closer.
TEST(YuvFrame, DotsOfTwoColoursComeBackCloserThanByTheMatrix) {
  long adjusted = 0, plain = 0;
  for (const Rgb& a : PALETTE)
    for (const Rgb& b : PALETTE) {
      const std::vector<uint32_t> frame = {argb(a), argb(b), argb(b), argb(a)};
      Planes planes(2, 2);
      YuvConverter(2, 2).convert(frame.data(), 2, planes.view());
      for (int i = 0; i < 4; ++i) {
        const Rgb& want = (i == 0 || i == 3) ? a : b;
        const int luma = static_cast<int>(
            std::lround(16 + (65.481 * want[0] + 128.553 * want[1] + 24.966 * want[2]) / 255));
        uint8_t byMatrix[3];
        yuvToRgb(luma, planes.cb[0], planes.cr[0], byMatrix);
        const int ours = difference(planes.shown(i % 2, i / 2), want);
        const int theirs = difference({byMatrix[0], byMatrix[1], byMatrix[2]}, want);
        EXPECT_LE(ours, theirs + 2) << i;
        adjusted += ours;
        plain += theirs;
      }
    }
  EXPECT_LT(adjusted * 10, plain * 9) << adjusted << " against " << plain;
}

// Only what changed is worked on: a 2 x 2 that stayed keeps its colour sample, and its lumas
// too unless a neighbour's sample changed (an interpolating player mixes that one in).
TEST(YuvFrame, OnlyWhatChangedAndItsNeighboursAreRedone) {
  std::vector<uint32_t> frame(8 * 2, argb(PALETTE[15]));
  YuvConverter converter(8, 2);
  Planes planes(8, 2);
  converter.convert(frame.data(), 8, planes.view());
  const Planes first = planes;
  frame[6] = frame[7] = argb(PALETTE[4]);  // the last 2 x 2's top row
  std::fill(planes.y.begin(), planes.y.end(), 7);
  std::fill(planes.cb.begin(), planes.cb.end(), 7);
  converter.convert(frame.data(), 8, planes.view());
  EXPECT_EQ(planes.cb, (std::vector<uint8_t>{7, 7, 7, planes.cb[3]}));
  EXPECT_NE(planes.cb[3], 7);
  for (const size_t i : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u}) EXPECT_EQ(planes.y[i], 7) << i;
  for (const size_t i : {4u, 5u, 6u, 7u, 12u, 13u, 14u, 15u}) EXPECT_NE(planes.y[i], 7) << i;
  // Unchanged again, nothing is touched.
  std::fill(planes.y.begin(), planes.y.end(), 7);
  converter.convert(frame.data(), 8, planes.view());
  EXPECT_EQ(planes.y, std::vector<uint8_t>(16, 7));
  EXPECT_NE(first.cb[3], planes.cb[3]);
}

// A pitch wider than the frame: the pixels beyond the width are not the frame's.
TEST(YuvFrame, ReadsRowsAtThePitchGiven) {
  std::vector<uint32_t> frame(4 * 2, argb(PALETTE[9]));
  frame[2] = frame[3] = frame[6] = frame[7] = argb(PALETTE[12]);  // beyond a 2-pixel width
  Planes planes(2, 2);
  YuvConverter(2, 2).convert(frame.data(), 4, planes.view());
  for (int i = 0; i < 4; ++i) EXPECT_LE(difference(planes.shown(i % 2, i / 2), PALETTE[9]), 3);
}

}  // namespace
}  // namespace xmas
