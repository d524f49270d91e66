/*
 * Interpolates a tabulated move between the eight grid colours around an sRGB colour and adds it
 * to the colour's own linear light. Where all eight moves are zero, that light comes back
 * unchanged, and quantiseToPage compares for exactly this to tell which pixels are in reach.
 */
#include "dither/palette_reach.h"

#include "dither/srgb_light.h"

namespace xmas {

namespace {

constexpr int16_t MOVES[REACH_NODES * REACH_NODES * REACH_NODES * 3] = {
#include "dither/palette_reach_table.inc"
};

constexpr int WEIGHT_SHIFT = 8;

}  // namespace

std::array<int32_t, 3> reachableLight(const uint8_t* rgb) {
  std::array<int, 3> low{}, toHigh{};
  for (size_t k = 0; k < 3; ++k) {
    low[k] = std::min(rgb[k] / 16, REACH_NODES - 2);
    const int from = reachNodeByte(low[k]), span = reachNodeByte(low[k] + 1) - from;
    // The last span is 15, not 16: byte 255 gives low 15 and toHigh 256, all its weight on the top
    // node.
    toHigh[k] = ((rgb[k] - from) << WEIGHT_SHIFT) / span;
  }
  std::array<int64_t, 3> move{};
  for (int corner = 0; corner < 8; ++corner) {
    int64_t weight = 1;
    size_t node = 0;
    for (size_t k = 0; k < 3; ++k) {
      const int high = (corner >> k) & 1;
      weight *= high ? toHigh[k] : (1 << WEIGHT_SHIFT) - toHigh[k];
      // Red varies slowest in the table, blue fastest.
      node = node * REACH_NODES + size_t(low[k] + high);
    }
    // The eight weights sum to 1 << 24, so the scaled moves need 64 bits.
    for (size_t k = 0; k < 3; ++k) move[k] += weight * MOVES[node * 3 + k] * REACH_MOVE_UNIT;
  }
  std::array<int32_t, 3> out{};
  for (size_t k = 0; k < 3; ++k) {
    const int64_t total = int64_t{1} << (3 * WEIGHT_SHIFT);
    // Rounded to nearest, halves away from zero, alike for both signs.
    const int64_t moved = move[k] >= 0 ? (move[k] + total / 2) >> (3 * WEIGHT_SHIFT)
                                       : -((-move[k] + total / 2) >> (3 * WEIGHT_SHIFT));
    out[k] = SRGB_TO_LINEAR16[rgb[k]] + static_cast<int32_t>(moved);
  }
  return out;
}

}  // namespace xmas
