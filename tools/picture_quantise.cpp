/*
 * Turns a page-sized RGB image into one palette index per pixel, optionally spreading each pixel's
 * colour error onto neighbours not yet visited. Rows are walked in alternating directions, and two
 * row buffers carry the error forward, changing roles after each row. Pixels that already have a
 * palette colour bypass both the search and the error.
 */
#include "picture_quantise.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace xmas {

namespace {

using Colour = std::array<float, 3>;

// Green weighs most and blue least, roughly as the eye does.
constexpr Colour CHANNEL_WEIGHTS = {3.0f, 4.0f, 2.0f};

// Squared distances order the same as true ones, so no root is taken. A difference of 10 costs 400
// in green but 200 in blue. The strict comparison gives a tie to the lower index.
uint8_t nearestIndex(const Colour& c, const std::array<Rgb, 16>& palette) {
  uint8_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    float d = 0;
    for (size_t k = 0; k < 3; ++k) {
      const float diff = c[k] - palette[i][k];
      d += CHANNEL_WEIGHTS[k] * diff * diff;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

std::optional<uint8_t> exactIndex(const uint8_t* rgb, const std::array<Rgb, 16>& palette) {
  for (size_t i = 0; i < palette.size(); ++i)
    if (std::equal(palette[i].begin(), palette[i].end(), rgb)) return static_cast<uint8_t>(i);
  return std::nullopt;
}

}  // namespace

IndexPage quantiseToPage(const RgbImage& image, Dither dither) {
  if (image.width != PAGE_WIDTH || image.height != PAGE_HEIGHT)
    throw std::invalid_argument("quantising needs a 640 x 350 image");
  const std::array<Rgb, 16> palette = defaultColours();
  IndexPage page(PAGE_PIXELS, 0);
  // The error carried into this row and the next, one slot of margin on each side.
  std::vector<Colour> current(PAGE_WIDTH + 2, Colour{});
  std::vector<Colour> next(PAGE_WIDTH + 2, Colour{});
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    const bool leftToRight = y % 2 == 0;
    const int direction = leftToRight ? 1 : -1;
    for (int i = 0; i < PAGE_WIDTH; ++i) {
      const int x = leftToRight ? i : PAGE_WIDTH - 1 - i;
      const size_t at = static_cast<size_t>(y * PAGE_WIDTH + x);
      const uint8_t* source = &image.rgb[at * 3];
      // Shifting by one lets the first and last pixels write to slot - 1 and slot + 1 without a
      // bounds test.
      const size_t slot = static_cast<size_t>(x + 1);
      // Error that reached an exact pixel is dropped, neither applied nor passed on, so areas
      // already in palette colours stay free of dither specks.
      if (const auto exact = exactIndex(source, palette)) {
        page[at] = *exact;
        continue;
      }
      Colour wanted{};
      // The error below is measured from the clamped value, so whatever exceeds 0..255 is
      // discarded and cannot build up across the page.
      for (size_t k = 0; k < 3; ++k)
        wanted[k] = std::clamp(source[k] + (dither == Dither::None ? 0.0f : current[slot][k]), 0.0f,
                               255.0f);
      const uint8_t index = nearestIndex(wanted, palette);
      page[at] = index;
      if (dither == Dither::None) continue;
      // Ahead and behind follow the walking direction, so they swap sides on odd rows. The shares
      // add up to 16/16: an error of 16 gives 7 ahead, and 3, 5 and 1 in the row below.
      const size_t ahead = static_cast<size_t>(static_cast<int>(slot) + direction);
      const size_t behind = static_cast<size_t>(static_cast<int>(slot) - direction);
      for (size_t k = 0; k < 3; ++k) {
        const float error = wanted[k] - palette[index][k];
        current[ahead][k] += error * 7 / 16;
        next[behind][k] += error * 3 / 16;
        next[slot][k] += error * 5 / 16;
        next[ahead][k] += error * 1 / 16;
      }
    }
    std::swap(current, next);
    // The old row must be zeroed after the swap, because the next row's shares are added to what
    // the buffer holds.
    std::fill(next.begin(), next.end(), Colour{});
  }
  return page;
}

}  // namespace xmas
