#include "capture/yuv_frame.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace xmas {

namespace {

// BT.601 at studio range (luma 16..235, colour 16..240 around 128), in 16-bit fixed point:
// luma's gain 255/219, and what each colour difference adds to the channels.
constexpr int64_t ONE = 1 << 16;
constexpr int64_t LUMA_GAIN = 76309;
constexpr int64_t LUMA_OF_GAIN = 56284;  // 219/255, luma steps a channel step
constexpr int64_t CR_TO_R = 104597, CB_TO_G = 25675, CR_TO_G = 53279, CB_TO_B = 132201;

int clampTo(int64_t fixed, int low, int high) {
  return static_cast<int>(std::clamp<int64_t>((fixed + ONE / 2) >> 16, low, high));
}

using Shift = std::array<int64_t, 3>;

// What the colour sample adds to each channel over the luma's light.
Shift shiftOf(int cb, int cr) {
  const int64_t dcb = cb - 128, dcr = cr - 128;
  return {CR_TO_R * dcr, -CB_TO_G * dcb - CR_TO_G * dcr, CB_TO_B * dcb};
}

int shown(int y, int64_t shift) {
  return clampTo(LUMA_GAIN * (y - 16) + shift, 0, 255);
}

// The luma that brings the pixel closest: the best of those that make one channel exact.
uint8_t closestLuma(const std::array<int, 3>& pixel, const Shift& shift) {
  int best = 16, bestError = 1 << 30;
  for (size_t c = 0; c < 3; ++c) {
    const int64_t light = pixel[c] * ONE - shift[c];
    const int y = 16 + clampTo(light * LUMA_OF_GAIN >> 16, 0, 219);
    const int error = std::abs(shown(y, shift[0]) - pixel[0]) +
                      std::abs(shown(y, shift[1]) - pixel[1]) +
                      std::abs(shown(y, shift[2]) - pixel[2]);
    if (error < bestError) best = y, bestError = error;
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

void yuvToRgb(int y, int cb, int cr, uint8_t rgb[3]) {
  const Shift shift = shiftOf(cb, cr);
  for (size_t c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(shown(y, shift[c]));
}

void argbToYuv420(const uint32_t* argb, uint32_t* converted, int pitch, int width, int height,
                  const YuvPlanes& out) {
  const auto row = static_cast<size_t>(pitch);
  for (int by = 0; by < height / 2; ++by) {
    const size_t top = size_t(by) * 2 * row;
    for (int bx = 0; bx < width / 2; ++bx) {
      const size_t at = top + size_t(bx) * 2;
      if (argb[at] == converted[at] && argb[at + 1] == converted[at + 1] &&
          argb[at + row] == converted[at + row] && argb[at + row + 1] == converted[at + row + 1])
        continue;
      const std::array<size_t, 4> places = {at, at + 1, at + row, at + row + 1};
      std::array<std::array<int, 3>, 4> pixels{};
      int64_t r = 0, g = 0, b = 0;
      for (size_t i = 0; i < 4; ++i) {
        const uint32_t p = argb[places[i]];
        converted[places[i]] = p;
        pixels[i] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
        r += pixels[i][0], g += pixels[i][1], b += pixels[i][2];
      }
      // The mean of the four through the matrix (its rows over 255, and over 4 for the sum).
      const int64_t cbFixed = (-37797 * r - 74203 * g + 112000 * b) * ONE / (255 * 4 * 1000);
      const int64_t crFixed = (112000 * r - 93786 * g - 18214 * b) * ONE / (255 * 4 * 1000);
      const int sampleCb = 128 + clampTo(cbFixed, -112, 112);
      const int sampleCr = 128 + clampTo(crFixed, -112, 112);
      out.cb[size_t(by) * size_t(out.cbPitch) + size_t(bx)] = static_cast<uint8_t>(sampleCb);
      out.cr[size_t(by) * size_t(out.crPitch) + size_t(bx)] = static_cast<uint8_t>(sampleCr);
      const Shift shift = shiftOf(sampleCb, sampleCr);
      for (size_t i = 0; i < 4; ++i) {
        const size_t y = size_t(by) * 2 + i / 2, x = size_t(bx) * 2 + i % 2;
        out.y[y * size_t(out.yPitch) + x] = closestLuma(pixels[i], shift);
      }
    }
  }
}

}  // namespace xmas
