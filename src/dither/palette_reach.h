#pragma once
// Colours the default palette cannot mix, taken to the nearest mix it can.

#include <algorithm>
#include <array>
#include <cstdint>

namespace xmas {

// The grid the reach is tabulated on: 17 sRGB levels on each axis, 16 apart, the last 255.
constexpr int REACH_NODES = 17;
constexpr int reachNodeByte(int node) {
  return std::min(255, node * 16);
}
// The table's moves are in steps of this much linear light (of LINEAR_ONE), to fit 16 bits.
constexpr int REACH_MOVE_UNIT = 2;

// The linear light (each axis 0..LINEAR_ONE) of an sRGB colour, moved, if the palette's colours
// cannot mix it, to the mix nearest it in CIE Lab (keeping its lightness and hue as far as the
// palette allows). Error diffusion toward a colour out of reach piles up error no pixel can pay
// back, and smears it over the next colours. Interpolated between the grid's colours in
// integers: the same bits everywhere.
std::array<int32_t, 3> reachableLight(const uint8_t* rgb);

}  // namespace xmas
