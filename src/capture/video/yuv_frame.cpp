#include "capture/video/yuv_frame.h"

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
using Rgb = std::array<int, 3>;

// What a colour sample adds to each channel over the luma's light, for colour differences
// given in sixteenths.
Shift shiftOf(int64_t dcb16, int64_t dcr16) {
  return {CR_TO_R * dcr16 / 16, (-CB_TO_G * dcb16 - CR_TO_G * dcr16) / 16, CB_TO_B * dcb16 / 16};
}

int shown(int y, int64_t shift) {
  return clampTo(LUMA_GAIN * (y - 16) + shift, 0, 255);
}

// The luma that leaves the least difference under both ways of spreading the colour. Each
// channel under each way is exact at one luma, and its difference grows by the same step on
// either side of it, except that a channel at 0 or 255 cannot be shown past it (the player
// clamps): so the sum falls until half of what the channels weigh lies below, a weighted
// median of the six points.
uint8_t closestLuma(const Rgb& pixel, const Shift& repeated, const Shift& interpolated) {
  struct Point {
    int64_t luma;   // in fixed point, luma steps above 16
    int below = 1;  // how much the difference falls towards the point from below
    int above = 1;  // and grows past it
  };
  std::array<Point, 6> points{};
  int slope = 0;
  size_t n = 0;
  for (const Shift* shift : {&repeated, &interpolated}) {
    for (size_t c = 0; c < 3; ++c) {
      Point& p = points[n++];
      p.luma = (pixel[c] * ONE - (*shift)[c]) * LUMA_OF_GAIN >> 16;
      p.below = pixel[c] > 0 ? 1 : 0;
      p.above = pixel[c] < 255 ? 1 : 0;
      slope -= p.below;
    }
  }
  std::sort(points.begin(), points.end(),
            [](const Point& a, const Point& b) { return a.luma < b.luma; });
  int64_t best = points.back().luma;
  for (const Point& p : points) {
    slope += p.below + p.above;
    if (slope >= 0) {
      best = p.luma;
      break;
    }
  }
  return static_cast<uint8_t>(16 + clampTo(best, 0, 219));
}

Rgb channels(uint32_t p) {
  return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
}

}  // namespace

void yuvToRgb(int y, int cb, int cr, uint8_t rgb[3]) {
  const Shift shift = shiftOf((cb - 128) * 16, (cr - 128) * 16);
  for (size_t c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(shown(y, shift[c]));
}

YuvConverter::YuvConverter(int width, int height)
    : width_(width),
      height_(height),
      // No pixel of the card is 0 (it is opaque): the first frame is converted whole.
      converted_(size_t(width) * size_t(height), 0),
      changed_(size_t(width / 2) * size_t(height / 2), 0) {}

void YuvConverter::convert(const uint32_t* argb, int pitch, const YuvPlanes& out) {
  const int blocksWide = width_ / 2, blocksHigh = height_ / 2;
  const auto row = size_t(width_);
  // The colour samples of the 2 x 2s that changed; each marks itself and its neighbours for
  // their lumas.
  std::fill(changed_.begin(), changed_.end(), 0);
  for (int by = 0; by < blocksHigh; ++by) {
    for (int bx = 0; bx < blocksWide; ++bx) {
      const size_t at = size_t(by) * 2 * row + size_t(bx) * 2;
      const size_t from = size_t(by) * 2 * size_t(pitch) + size_t(bx) * 2;
      const std::array<size_t, 4> places = {at, at + 1, at + row, at + row + 1};
      const std::array<size_t, 4> sources = {from, from + 1, from + size_t(pitch),
                                             from + size_t(pitch) + 1};
      bool same = true;
      for (size_t i = 0; i < 4; ++i) same = same && argb[sources[i]] == converted_[places[i]];
      if (same) continue;
      int64_t r = 0, g = 0, b = 0;
      for (size_t i = 0; i < 4; ++i) {
        converted_[places[i]] = argb[sources[i]];
        const Rgb c = channels(argb[sources[i]]);
        r += c[0], g += c[1], b += c[2];
      }
      // The mean of the four through the matrix (its rows over 255, and over 4 for the sum).
      const int64_t cb = (-37797 * r - 74203 * g + 112000 * b) * ONE / (255 * 4 * 1000);
      const int64_t cr = (112000 * r - 93786 * g - 18214 * b) * ONE / (255 * 4 * 1000);
      out.cb[size_t(by) * size_t(out.cbPitch) + size_t(bx)] =
          static_cast<uint8_t>(128 + clampTo(cb, -112, 112));
      out.cr[size_t(by) * size_t(out.crPitch) + size_t(bx)] =
          static_cast<uint8_t>(128 + clampTo(cr, -112, 112));
      for (int ny = std::max(0, by - 1); ny <= std::min(blocksHigh - 1, by + 1); ++ny)
        for (int nx = std::max(0, bx - 1); nx <= std::min(blocksWide - 1, bx + 1); ++nx)
          changed_[size_t(ny) * size_t(blocksWide) + size_t(nx)] = 1;
    }
  }
  // The lumas of every 2 x 2 whose own sample or a neighbour's changed: an interpolating
  // player mixes the neighbours' samples into its pixels.
  const auto sample = [&](const uint8_t* plane, int planePitch, int bx, int by) {
    bx = std::clamp(bx, 0, blocksWide - 1);
    by = std::clamp(by, 0, blocksHigh - 1);
    return int64_t{plane[size_t(by) * size_t(planePitch) + size_t(bx)]} - 128;
  };
  for (int by = 0; by < blocksHigh; ++by) {
    for (int bx = 0; bx < blocksWide; ++bx) {
      if (!changed_[size_t(by) * size_t(blocksWide) + size_t(bx)]) continue;
      const int64_t ownCb = sample(out.cb, out.cbPitch, bx, by);
      const int64_t ownCr = sample(out.cr, out.crPitch, bx, by);
      const Shift repeated = shiftOf(ownCb * 16, ownCr * 16);
      for (int i = 0; i < 4; ++i) {
        const int x = bx * 2 + i % 2, y = by * 2 + i / 2;
        // A sample stands at the centre of its 2 x 2: a pixel takes 3/4 of its own and 1/4 of
        // the neighbour on its side, each way.
        const int sx = bx + (i % 2 ? 1 : -1), sy = by + (i / 2 ? 1 : -1);
        const auto mix = [&](const uint8_t* plane, int planePitch, int64_t own) {
          return 9 * own + 3 * sample(plane, planePitch, sx, by) +
                 3 * sample(plane, planePitch, bx, sy) + sample(plane, planePitch, sx, sy);
        };
        const Shift interpolated =
            shiftOf(mix(out.cb, out.cbPitch, ownCb), mix(out.cr, out.crPitch, ownCr));
        out.y[size_t(y) * size_t(out.yPitch) + size_t(x)] =
            closestLuma(channels(converted_[size_t(y) * row + size_t(x)]), repeated, interpolated);
      }
    }
  }
}

}  // namespace xmas
