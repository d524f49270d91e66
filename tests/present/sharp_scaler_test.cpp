// The CPU's sharp scale: whole page pixels where the picture is a whole multiple, one seam
// row between two page rows otherwise, and redrawing only what changed.

#include "present/sharp_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "machine/machine_shape.h"

namespace xmas {
namespace {

constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

std::vector<uint32_t> noisePage(uint32_t seed) {
  std::vector<uint32_t> page(PAGE_WIDTH * PAGE_HEIGHT);
  for (uint32_t& p : page) {
    seed = seed * 1664525u + 1013904223u;
    p = 0xFF000000u | (seed >> 8);
  }
  return page;
}

std::vector<uint32_t> scaled(SharpScaler& scaler, const std::vector<uint32_t>& page) {
  std::vector<uint32_t> out(static_cast<size_t>(scaler.size().width) * scaler.size().height);
  scaler.scale(page.data(), out.data(), scaler.size().width * 4);
  return out;
}

TEST(SharpScaler, WholeMultipleRepeatsEachPixel) {
  SharpScaler scaler;
  scaler.resize({1280, 700});
  const std::vector<uint32_t> page = noisePage(1);
  const std::vector<uint32_t> out = scaled(scaler, page);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1280; ++x)
      ASSERT_EQ(out[y * 1280 + x], page[(y / 2) * PAGE_WIDTH + x / 2]) << x << "," << y;
}

// Rows 0..174 black, 175..349 white shown 960 high (prescaled to 700): output row o samples
// prescaled row (2o + 1) * 700 / 1920 - 0.5, so only rows 479 (349.14) and 480 (349.86) fall
// between prescaled rows 349 and 350, the seam of page rows 174 and 175.
TEST(SharpScaler, AnEdgeBlursOverTheSeamRowsOnly) {
  SharpScaler scaler;
  scaler.resize({1280, 960});
  std::vector<uint32_t> page(PAGE_WIDTH * PAGE_HEIGHT, BLACK);
  std::fill(page.begin() + 175 * PAGE_WIDTH, page.end(), WHITE);
  const std::vector<uint32_t> out = scaled(scaler, page);
  for (int y = 0; y < 960; ++y) {
    const uint32_t p = out[y * 1280];
    for (int x = 0; x < 1280; ++x) ASSERT_EQ(out[y * 1280 + x], p) << "row " << y;
    if (y <= 478) {
      EXPECT_EQ(p, BLACK) << y;
    } else if (y >= 481) {
      EXPECT_EQ(p, WHITE) << y;
    }
  }
  // 13 % and 86 % of white's light: sRGB levels 102 and 239 (mixing the levels would give
  // 33 and 220).
  const uint32_t dark = out[479 * 1280], light = out[480 * 1280];
  EXPECT_NEAR(dark & 0xFF, 102, 3);
  EXPECT_NEAR(light & 0xFF, 239, 3);
}

// sRGB level to linear light.
double lightOf(uint32_t level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A page dithered black and white, every other pixel, is half white's light; so is its picture
// at any size, seams and all. Mixed by their levels, a seam between the two would be mid grey,
// a fifth of the light: at 960 x 720, where every column is a seam, the picture would have 27 %.
TEST(SharpScaler, ADitheredAreaKeepsItsLight) {
  std::vector<uint32_t> page(PAGE_WIDTH * PAGE_HEIGHT);
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (int x = 0; x < PAGE_WIDTH; ++x) page[y * PAGE_WIDTH + x] = (x + y) % 2 ? WHITE : BLACK;
  for (const PixelSize size : {PixelSize{960, 720}, PixelSize{1000, 750}, PixelSize{1280, 960},
                               PixelSize{1440, 1080}, PixelSize{640, 480}}) {
    SharpScaler scaler;
    scaler.resize(size);
    double light = 0;
    for (const uint32_t p : scaled(scaler, page))
      light += (lightOf((p >> 16) & 0xFF) + lightOf((p >> 8) & 0xFF) + lightOf(p & 0xFF)) / 3;
    EXPECT_NEAR(light / (double(size.width) * size.height), 0.5, 0.005) << size.width;
  }
}

// One white pixel among black ones at 1440 x 1080 (prescaled 1280 x 1050): full white where
// both taps fall inside its prescaled pixels, 1 or 2 columns and 2 or 3 rows; plain linear
// filtering would leave no output pixel fully white.
TEST(SharpScaler, OnePixelStaysSharp) {
  SharpScaler scaler;
  scaler.resize({1440, 1080});
  for (const int px : {0, 101, 320, 639}) {
    std::vector<uint32_t> page(PAGE_WIDTH * PAGE_HEIGHT, BLACK);
    page[200 * PAGE_WIDTH + px] = WHITE;
    const std::vector<uint32_t> out = scaled(scaler, page);
    int full = 0, left = 1440, right = -1, top = 1080, bottom = -1;
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1440; ++x) {
        const uint32_t p = out[y * 1440 + x];
        if (p == BLACK) continue;
        full += p == WHITE;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    EXPECT_GE(full, 1 * 2) << px;
    EXPECT_LE(full, 2 * 3) << px;
    EXPECT_LE(right - left + 1, 2 + 2 * 2) << px;  // one seam each side, 1.1 columns wide
    EXPECT_LE(bottom - top + 1, 3 + 2 * 2) << px;
  }
}

// Runs of changes apart in one row, and in rows next to each other: only those runs are
// scaled again, and the picture is the one scaled whole.
TEST(SharpScaler, ScalingTheChangedRunsGivesTheWholePicture) {
  struct Run {
    int row, first, last;
  };
  const std::vector<Run> runs = {{0, 0, 7},       {0, 632, 639}, {100, 16, 31},  {100, 320, 327},
                                 {101, 320, 335}, {200, 0, 639}, {349, 200, 207}};
  for (const PixelSize size : {PixelSize{1280, 960}, PixelSize{1000, 750}, PixelSize{640, 480}}) {
    SharpScaler scaler;
    scaler.resize(size);
    const std::vector<uint32_t> before = noisePage(3);
    std::vector<uint32_t> after = before;
    PageChanges changes;
    for (const Run& r : runs) {
      for (int x = r.first; x <= r.last; ++x)
        after[static_cast<size_t>(r.row * PAGE_WIDTH + x)] = WHITE;
      changes.add(r.row, {r.first, r.last});
    }
    std::vector<uint32_t> out = scaled(scaler, before);
    const std::vector<PixelRect> bands =
        scaler.scaleChanged(after.data(), changes, out.data(), size.width * 4);
    EXPECT_EQ(out, scaled(scaler, after)) << size.width;
    int64_t area = 0;
    for (const PixelRect& b : bands) area += int64_t{b.width} * b.height;
    EXPECT_LT(area, int64_t{size.width} * size.height / 20) << "redrew too much";
  }
}

// A block's reach names the pixels it writes and no others: scaled into a transparent picture,
// the pixels made opaque are those of the reach. Written elsewhere (into a picture of the
// reach's own size), the same pixels land there. And the blocks of a change give the whole picture
// of the changed page.
TEST(SharpScaler, ABlockWritesExactlyItsReachWhereverItIsPut) {
  const std::vector<PixelRect> blocks = {{0, 0, 1, 1},     {639, 0, 1, 2},   {100, 10, 2, 2},
                                         {300, 12, 13, 2}, {0, 200, 640, 1}, {5, 347, 2, 3}};
  for (const PixelSize size : {PixelSize{1280, 960}, PixelSize{1000, 750}, PixelSize{640, 480}}) {
    SharpScaler scaler;
    scaler.resize(size);
    const std::vector<uint32_t> before = noisePage(4);
    std::vector<uint32_t> after = before;
    for (const PixelRect& b : blocks)
      for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
          after[static_cast<size_t>(y * PAGE_WIDTH + x)] = WHITE;
    const int pitch = size.width * 4;
    const std::vector<uint32_t> wanted = scaled(scaler, after);
    std::vector<uint32_t> out = scaled(scaler, before);
    for (const PixelRect& b : blocks) {
      const PixelRect reach = scaler.blockReach(b);
      std::vector<uint32_t> probe(static_cast<size_t>(size.width) * size.height, 0);
      scaler.scaleBlock(after.data(), b, reach, probe.data() + reach.y * size.width + reach.x,
                        pitch);
      size_t wrong = 0;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
          const bool inside = x >= reach.x && x < reach.x + reach.width && y >= reach.y &&
                              y < reach.y + reach.height;
          const uint32_t p = probe[static_cast<size_t>(y * size.width + x)];
          wrong += inside ? p != wanted[static_cast<size_t>(y * size.width + x)] : p != 0;
        }
      EXPECT_EQ(wrong, 0u) << size.width << " block at " << b.x << "," << b.y;

      std::vector<uint32_t> moved(static_cast<size_t>(reach.width) * reach.height, 0);
      scaler.scaleBlock(after.data(), b, reach, moved.data(), reach.width * 4);
      for (int y = 0; y < reach.height; ++y)
        for (int x = 0; x < reach.width; ++x)
          wrong += moved[static_cast<size_t>(y * reach.width + x)] !=
                   wanted[static_cast<size_t>((reach.y + y) * size.width + reach.x + x)];
      EXPECT_EQ(wrong, 0u) << size.width << " block moved, at " << b.x << "," << b.y;
      scaler.scaleBlock(after.data(), b, reach, out.data() + reach.y * size.width + reach.x, pitch);
    }
    EXPECT_EQ(out, wanted) << size.width;
  }
}

}  // namespace
}  // namespace xmas
