#include "dither/quantise.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "dither/palette_reach.h"
#include "dither/refine.h"
#include "dither/srgb_light.h"

namespace xmas {

namespace {

using Linear = std::array<int32_t, 3>;

// How far the diffused error may carry a wanted colour beyond the range of light: a colour
// outside what the palette can mix (a saturated yellow wants less blue than any bright colour
// has) runs up error that no pixel pays back, and this bounds it; tighter bounds lose error
// that darker and paler areas do pay back, and look further from the photo.
constexpr int32_t MOST_OVERSHOOT = LINEAR_ONE / 2;

Linear linearOf(const uint8_t* rgb) {
  return {SRGB_TO_LINEAR16[rgb[0]], SRGB_TO_LINEAR16[rgb[1]], SRGB_TO_LINEAR16[rgb[2]]};
}

// Nearest in linear light, every channel alike: the diffusion then keeps the light of each
// small area as the photo has it. (Weighting the channels, or measuring in the encoded scale,
// looked further from the photos.)
uint8_t nearestInLight(const Linear& c, const std::array<Linear, 16>& palette) {
  uint8_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    int64_t d = 0;
    for (size_t k = 0; k < 3; ++k) {
      const int64_t diff = c[k] - palette[i][k];
      d += diff * diff;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

// Without dithering, nothing makes up for a pixel's error, so the colour that looks nearest:
// in the encoded scale, green weighing most and blue least, roughly as the eye does.
uint8_t nearestToTheEye(const uint8_t* rgb, const std::array<Rgb, 16>& palette) {
  constexpr std::array<int, 3> WEIGHTS = {3, 4, 2};
  uint8_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    int d = 0;
    for (size_t k = 0; k < 3; ++k) {
      const int diff = rgb[k] - palette[i][k];
      d += WEIGHTS[k] * diff * diff;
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
  std::array<Linear, 16> paletteLight{};
  for (size_t i = 0; i < palette.size(); ++i) paletteLight[i] = linearOf(palette[i].data());
  IndexPage page(PAGE_PIXELS, 0);
  // Pixels whose colour diffusion can give them: the palette's own, and those it can mix.
  std::vector<bool> inReach(PAGE_PIXELS, true);
  // The error carried into this row and the next, one slot of margin on each side.
  std::vector<Linear> current(PAGE_WIDTH + 2, Linear{});
  std::vector<Linear> next(PAGE_WIDTH + 2, Linear{});
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    const bool leftToRight = y % 2 == 0;
    const int direction = leftToRight ? 1 : -1;
    for (int i = 0; i < PAGE_WIDTH; ++i) {
      const int x = leftToRight ? i : PAGE_WIDTH - 1 - i;
      const size_t at = static_cast<size_t>(y * PAGE_WIDTH + x);
      const uint8_t* source = &image.rgb[at * 3];
      const size_t slot = static_cast<size_t>(x + 1);
      if (const auto exact = exactIndex(source, palette)) {
        page[at] = *exact;
        continue;
      }
      if (dither == Dither::None) {
        page[at] = nearestToTheEye(source, palette);
        continue;
      }
      Linear wanted = reachableLight(source);
      inReach[at] = wanted == linearOf(source);
      for (size_t k = 0; k < 3; ++k)
        wanted[k] =
            std::clamp(wanted[k] + current[slot][k], -MOST_OVERSHOOT, LINEAR_ONE + MOST_OVERSHOOT);
      const uint8_t index = nearestInLight(wanted, paletteLight);
      page[at] = index;
      const size_t ahead = static_cast<size_t>(static_cast<int>(slot) + direction);
      const size_t behind = static_cast<size_t>(static_cast<int>(slot) - direction);
      for (size_t k = 0; k < 3; ++k) {
        // The four shares add up to the whole error, whatever the rounding.
        const int32_t error = wanted[k] - paletteLight[index][k];
        const int32_t right = error * 7 / 16, below = error * 5 / 16, belowBack = error * 3 / 16;
        current[ahead][k] += right;
        next[behind][k] += belowBack;
        next[slot][k] += below;
        next[ahead][k] += error - right - below - belowBack;
      }
    }
    std::swap(current, next);
    std::fill(next.begin(), next.end(), Linear{});
  }
  // Where the photo has colours out of the palette's reach, diffusion leaves a texture that
  // looks further from them than it need: refined there against the blurred difference. Left
  // alone elsewhere, where it is near already and its coarser texture keeps video smaller and
  // nearer the page.
  if (std::find(inReach.begin(), inReach.end(), false) != inReach.end())
    refineAgainstBlur(image, inReach, page);
  return page;
}

}  // namespace xmas
