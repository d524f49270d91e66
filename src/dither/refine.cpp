#include "dither/refine.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "dither/exact_series.h"
#include "dither/srgb_light.h"

namespace xmas {

namespace {

// Light as CIE XYZ over the white's, each axis 0..LINEAR_ONE for white.
using Xyz = std::array<int32_t, 3>;

// The blur an eye makes at a viewer's distance: a Gaussian of 1.5 display pixels each way, the
// page's pixels being 480/350 display pixels tall. Separable, so that the whole page blurs by
// rows and columns; each axis sums to exactly 128, so that a flat area blurs to itself and the
// blur of the whole page and the blur's updates around one pixel give the same integers. Taps
// further out would weigh under half a 128th.
constexpr int REACH_X = 4, REACH_Y = 3;
constexpr int AXIS_ONE = 128;
constexpr int KERNEL_SHIFT = 14;  // the two axes' weights multiplied

struct Kernel {
  std::array<int32_t, 2 * REACH_X + 1> across{};
  std::array<int32_t, 2 * REACH_Y + 1> down{};
  std::array<std::array<int32_t, 2 * REACH_X + 1>, 2 * REACH_Y + 1> weights{};  // down x across
  int64_t squares = 0;  // the sum of the squared weights
};

template <size_t N>
std::array<int32_t, N> gaussianAxis(double sigma) {
  const int reach = static_cast<int>(N / 2);
  std::array<double, N> weights{};
  double total = 0;
  for (int i = -reach; i <= reach; ++i) {
    weights[size_t(i + reach)] = series::exp(-0.5 * i * i / (sigma * sigma));
    total += weights[size_t(i + reach)];
  }
  std::array<int32_t, N> out{};
  int32_t sum = 0;
  for (size_t i = 0; i < N; ++i) {
    out[i] = static_cast<int32_t>(weights[i] / total * AXIS_ONE + 0.5);
    sum += out[i];
  }
  out[N / 2] += AXIS_ONE - sum;
  return out;
}

const Kernel& eyeBlur() {
  static const Kernel kernel = [] {
    Kernel k;
    k.across = gaussianAxis<2 * REACH_X + 1>(1.5);
    k.down = gaussianAxis<2 * REACH_Y + 1>(1.5 * 350 / 480);
    for (size_t j = 0; j < k.down.size(); ++j)
      for (size_t i = 0; i < k.across.size(); ++i) {
        k.weights[j][i] = k.down[j] * k.across[i];
        k.squares += int64_t{k.weights[j][i]} * k.weights[j][i];
      }
    return k;
  }();
  return kernel;
}

// Linear sRGB to XYZ, each row scaled so that white gives LINEAR_ONE on every axis.
constexpr int XYZ_SHIFT = 14;
using XyzRows = std::array<std::array<int32_t, 3>, 3>;

XyzRows xyzRows() {
  constexpr double MATRIX[3][3] = {
      {0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
  XyzRows rows{};
  for (size_t r = 0; r < 3; ++r) {
    const double white = MATRIX[r][0] + MATRIX[r][1] + MATRIX[r][2];
    int32_t sum = 0;
    for (size_t c = 0; c < 3; ++c) {
      rows[r][c] = static_cast<int32_t>(MATRIX[r][c] / white * (1 << XYZ_SHIFT) + 0.5);
      sum += rows[r][c];
    }
    // The rounding made good on the axis's largest part, its own primary's.
    rows[r][r] += (1 << XYZ_SHIFT) - sum;
  }
  return rows;
}

Xyz xyzOf(const uint8_t* rgb, const XyzRows& rows) {
  const std::array<int32_t, 3> light = {SRGB_TO_LINEAR16[rgb[0]], SRGB_TO_LINEAR16[rgb[1]],
                                        SRGB_TO_LINEAR16[rgb[2]]};
  Xyz out{};
  for (size_t r = 0; r < 3; ++r) {
    int64_t sum = 0;
    for (size_t c = 0; c < 3; ++c) sum += int64_t{rows[r][c]} * light[c];
    out[r] = static_cast<int32_t>((sum + (1 << (XYZ_SHIFT - 1))) >> XYZ_SHIFT);
  }
  return out;
}

// Lab's f (the cube root, linear near black) of a blurred axis, and its slope, as tables. A
// blurred axis is 0..LINEAR_ONE << KERNEL_SHIFT; f is read at LINEAR_ONE steps, in 1/65536,
// and its slope at 4096 steps, in 1/64.
constexpr int F_SHIFT = 16;
constexpr int SLOPE_SHIFT = 6;
constexpr int SLOPE_STEPS_SHIFT = 4;  // the slope's table is 16 times coarser than f's
constexpr double LAB_KNEE = 0.008856;
constexpr double LAB_KNEE_SLOPE = 7.787;

// The cube root by Newton's steps from a guess near it.
double cubeRoot(double t, double guess, int steps) {
  double x = guess;
  for (int i = 0; i < steps; ++i) x = (2 * x + t / (x * x)) / 3;
  return x;
}

struct LabTables {
  std::vector<int32_t> f;
  std::vector<int32_t> slope;
};

const LabTables& labTables() {
  static const LabTables tables = [] {
    LabTables t;
    t.f.resize(LINEAR_ONE + 1);
    double root = 1;
    for (int32_t i = 0; i <= LINEAR_ONE; ++i) {
      const double v = double(i) / LINEAR_ONE;
      double f = LAB_KNEE_SLOPE * v + 16.0 / 116;
      // Each root starts from the last, so a handful of steps reaches a double's precision.
      if (v > LAB_KNEE) f = root = cubeRoot(v, root == 1 ? f : root, 8);
      t.f[size_t(i)] = static_cast<int32_t>(f * (1 << F_SHIFT) + 0.5);
    }
    const int32_t steps = (LINEAR_ONE >> SLOPE_STEPS_SHIFT) + 1;
    t.slope.resize(size_t(steps));
    for (int32_t i = 0; i < steps; ++i) {
      const double v = (i + 0.5) / steps;
      double slope = LAB_KNEE_SLOPE;
      if (v > LAB_KNEE) {
        const double r = cubeRoot(v, 1, 60);
        slope = 1 / (3 * r * r);
      }
      t.slope[size_t(i)] = static_cast<int32_t>(slope * (1 << SLOPE_SHIFT) + 0.5);
    }
    return t;
  }();
  return tables;
}

size_t fIndex(int32_t blurred) {
  return static_cast<size_t>(std::clamp(blurred >> KERNEL_SHIFT, 0, LINEAR_ONE));
}

size_t slopeIndex(int32_t blurred) {
  return static_cast<size_t>(std::clamp(blurred >> (KERNEL_SHIFT + SLOPE_STEPS_SHIFT), 0,
                                        LINEAR_ONE >> SLOPE_STEPS_SHIFT));
}

using Plane = std::vector<Xyz>;

// The whole page blurred, the page's edges cutting the blur short (as they do its updates).
Plane blurred(const Plane& in, const Kernel& kernel) {
  Plane rows(in.size(), Xyz{}), out(in.size(), Xyz{});
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      Xyz sum{};
      for (int i = -REACH_X; i <= REACH_X; ++i) {
        if (x + i < 0 || x + i >= PAGE_WIDTH) continue;
        const Xyz& v = in[size_t(y * PAGE_WIDTH + x + i)];
        for (size_t c = 0; c < 3; ++c) sum[c] += kernel.across[size_t(i + REACH_X)] * v[c];
      }
      rows[size_t(y * PAGE_WIDTH + x)] = sum;
    }
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      Xyz sum{};
      for (int i = -REACH_Y; i <= REACH_Y; ++i) {
        if (y + i < 0 || y + i >= PAGE_HEIGHT) continue;
        const Xyz& v = rows[size_t((y + i) * PAGE_WIDTH + x)];
        for (size_t c = 0; c < 3; ++c) sum[c] += kernel.down[size_t(i + REACH_Y)] * v[c];
      }
      out[size_t(y * PAGE_WIDTH + x)] = sum;
    }
  return out;
}

// The search's state: the page blurred as shown, the image's blurred f as the goal, and at each
// pixel the pull, how the squared Lab difference there changes with the shown light (the
// gradient, through Lab linearised at the shown colour).
class Search {
 public:
  Search(const RgbImage& image, const std::vector<bool>& keep, IndexPage& page)
      : kernel_(eyeBlur()), lab_(labTables()), keep_(keep), page_(page) {
    const XyzRows rows = xyzRows();
    const std::array<Rgb, 16> colours = defaultColours();
    for (size_t i = 0; i < colours.size(); ++i) palette_[i] = xyzOf(colours[i].data(), rows);
    Plane source(PAGE_PIXELS), shown(PAGE_PIXELS);
    for (size_t p = 0; p < source.size(); ++p) {
      source[p] = xyzOf(&image.rgb[p * 3], rows);
      shown[p] = palette_[page_[p] & 15];
    }
    goal_ = blurred(source, kernel_);
    for (Xyz& g : goal_)
      for (int32_t& v : g) v = lab_.f[fIndex(v)];
    shown_ = blurred(shown, kernel_);
    pull_.resize(PAGE_PIXELS);
    for (size_t q = 0; q < pull_.size(); ++q) refreshPull(q);
  }

  // One pass over the page in reading order, looking again only at pixels whose choice a change
  // since may have moved; the number of pixels changed.
  int pass() {
    int changes = 0;
    for (int y = 0; y < PAGE_HEIGHT; ++y)
      for (int x = 0; x < PAGE_WIDTH; ++x) {
        const size_t p = size_t(y * PAGE_WIDTH + x);
        if (keep_[p] || !stale_[p]) continue;
        stale_[p] = 0;
        const uint8_t better = bestColour(x, y);
        if (better == page_[p]) continue;
        change(x, y, better);
        ++changes;
      }
    return changes;
  }

 private:
  // A change moves the pulls a blur away, and those move the choices a blur further.
  void markStale(int x, int y) {
    const int x0 = std::max(x - 2 * REACH_X, 0), x1 = std::min(x + 2 * REACH_X, PAGE_WIDTH - 1);
    for (int qy = std::max(y - 2 * REACH_Y, 0); qy <= std::min(y + 2 * REACH_Y, PAGE_HEIGHT - 1);
         ++qy)
      std::fill_n(stale_.begin() + qy * PAGE_WIDTH + x0, x1 - x0 + 1, 1);
  }

  void refreshPull(size_t q) {
    const Xyz& shown = shown_[q];
    const Xyz& goal = goal_[q];
    const int64_t fx = lab_.f[fIndex(shown[0])] - goal[0], fy = lab_.f[fIndex(shown[1])] - goal[1],
                  fz = lab_.f[fIndex(shown[2])] - goal[2];
    // The Lab difference, in 1/65536, then back through Lab's matrix to each axis's light.
    const int64_t dL = 116 * fy, da = 500 * (fx - fy), db = 200 * (fy - fz);
    pull_[q][0] = static_cast<int32_t>((lab_.slope[slopeIndex(shown[0])] * (500 * da)) >> 16);
    pull_[q][1] = static_cast<int32_t>(
        (lab_.slope[slopeIndex(shown[1])] * (116 * dL - 500 * da + 200 * db)) >> 16);
    pull_[q][2] = static_cast<int32_t>((lab_.slope[slopeIndex(shown[2])] * (-200 * db)) >> 16);
  }

  uint8_t bestColour(int x, int y) const {
    const size_t p = size_t(y * PAGE_WIDTH + x);
    // The pulls under the blur around the pixel: how the whole difference changes, to first
    // order, with its light.
    const int x0 = std::max(x - REACH_X, 0), x1 = std::min(x + REACH_X, PAGE_WIDTH - 1);
    const int y0 = std::max(y - REACH_Y, 0), y1 = std::min(y + REACH_Y, PAGE_HEIGHT - 1);
    int64_t pullX = 0, pullY = 0, pullZ = 0;
    for (int qy = y0; qy <= y1; ++qy) {
      const int32_t* weights = &kernel_.weights[size_t(qy - y + REACH_Y)][size_t(x0 - x + REACH_X)];
      const Xyz* pulls = &pull_[size_t(qy * PAGE_WIDTH + x0)];
      for (int i = 0; i <= x1 - x0; ++i) {
        const int64_t w = weights[i];
        pullX += w * pulls[i][0];
        pullY += w * pulls[i][1];
        pullZ += w * pulls[i][2];
      }
    }
    const std::array<int64_t, 3> pull = {pullX, pullY, pullZ};
    std::array<int64_t, 3> slope{};
    for (size_t c = 0; c < 3; ++c) slope[c] = lab_.slope[slopeIndex(shown_[p][c])];
    const Xyz& now = palette_[page_[p]];
    uint8_t best = page_[p];
    int64_t bestGain = 0;
    for (size_t b = 0; b < palette_.size(); ++b) {
      if (b == page_[p]) continue;
      const int64_t dx = palette_[b][0] - now[0], dy = palette_[b][1] - now[1],
                    dz = palette_[b][2] - now[2];
      // To first order; the change's own square below only adds, so most colours end here.
      const int64_t first = 2 * (dx * pull[0] + dy * pull[1] + dz * pull[2]);
      if (first >= bestGain) continue;
      // The change's own Lab step, squared, under the blur's squared weights.
      const int64_t ux = slope[0] * dx, uy = slope[1] * dy, uz = slope[2] * dz;
      const int64_t sL = (116 * uy) >> 8, sa = (500 * (ux - uy)) >> 8, sb = (200 * (uy - uz)) >> 8;
      const int64_t gain =
          first + ((sL * sL + sa * sa + sb * sb) >> (KERNEL_SHIFT + 6)) * kernel_.squares;
      if (gain < bestGain) {
        bestGain = gain;
        best = static_cast<uint8_t>(b);
      }
    }
    return best;
  }

  void change(int x, int y, uint8_t colour) {
    const size_t p = size_t(y * PAGE_WIDTH + x);
    Xyz d{};
    for (size_t c = 0; c < 3; ++c) d[c] = palette_[colour][c] - palette_[page_[p]][c];
    page_[p] = colour;
    markStale(x, y);
    const int x0 = std::max(x - REACH_X, 0), x1 = std::min(x + REACH_X, PAGE_WIDTH - 1);
    const int y0 = std::max(y - REACH_Y, 0), y1 = std::min(y + REACH_Y, PAGE_HEIGHT - 1);
    for (int qy = y0; qy <= y1; ++qy) {
      const int32_t* weights = &kernel_.weights[size_t(qy - y + REACH_Y)][size_t(x0 - x + REACH_X)];
      const size_t row = size_t(qy * PAGE_WIDTH);
      for (int qx = x0; qx <= x1; ++qx) {
        const int32_t w = weights[qx - x0];
        Xyz& shown = shown_[row + size_t(qx)];
        shown[0] += w * d[0];
        shown[1] += w * d[1];
        shown[2] += w * d[2];
        refreshPull(row + size_t(qx));
      }
    }
  }

  const Kernel& kernel_;
  const LabTables& lab_;
  const std::vector<bool>& keep_;
  IndexPage& page_;
  std::array<Xyz, 16> palette_{};
  Plane goal_, shown_, pull_;
  std::vector<uint8_t> stale_ = std::vector<uint8_t>(PAGE_PIXELS, 1);
};

// From error diffusion toward colours in reach, two passes settle most of what more would:
// on the photos measured, a third gained a hundredth of the difference for half again the time.
constexpr int PASSES = 2;

}  // namespace

void refineAgainstBlur(const RgbImage& image, const std::vector<bool>& keep, IndexPage& page) {
  Search search(image, keep, page);
  for (int i = 0; i < PASSES; ++i)
    if (search.pass() == 0) break;
}

}  // namespace xmas
