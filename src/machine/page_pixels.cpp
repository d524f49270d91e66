#include "machine/page_pixels.h"

#include <array>
#include <cstring>

namespace xmas {

uint32_t colorValueToArgb(uint8_t value) {
  auto channel = [value](int twoThirdsBit, int oneThirdBit) {
    return static_cast<uint32_t>(170 * ((value >> twoThirdsBit) & 1) +
                                 85 * ((value >> oneThirdBit) & 1));
  };
  return 0xFF000000u | channel(2, 5) << 16 | channel(1, 4) << 8 | channel(0, 3);
}

namespace {

// Each plane byte spread to eight bytes of 0 or 1, leftmost pixel (bit 7) in the lowest byte,
// so four spread planes combine into eight colour indices with shifts and ors.
constexpr std::array<uint64_t, 256> makeSpread() {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>((b >> (7 - i)) & 1) << (8 * i);
    table[b] = v;
  }
  return table;
}
constexpr std::array<uint64_t, 256> SPREAD = makeSpread();

// The eight colour indices of one byte column, one per byte, from its four planes' bytes.
uint64_t octetIndices(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
  return SPREAD[p0] | SPREAD[p1] << 1 | SPREAD[p2] << 2 | SPREAD[p3] << 3;
}

template <typename Emit>
void forEachIndexOctet(const DisplayView& view, Emit emit, int firstOctet = 0,
                       int octets = PLANE_USED_BYTES) {
  // Local copies: the output may not alias the planes, but the compiler cannot know that.
  const uint8_t* p0 = view.planes[0];
  const uint8_t* p1 = view.planes[1];
  const uint8_t* p2 = view.planes[2];
  const uint8_t* p3 = view.planes[3];
  const int end = firstOctet + octets;
  for (int offset = firstOctet; offset < end; ++offset)
    emit(offset * 8, octetIndices(p0[offset], p1[offset], p2[offset], p3[offset]));
}

// Two pixels at a time: a table of every pair of colour indices holds both pixels' colours, so
// eight pixels take four loads and four 8-byte stores.
void putOctet(const std::array<uint64_t, 256>& pairs, uint64_t indices, uint32_t* out) {
  // Byte 2k becomes index 2k with index 2k + 1 in its upper half.
  const uint64_t paired = indices | indices >> 4;
  const uint64_t octet[4] = {pairs[paired & 0xFF], pairs[(paired >> 16) & 0xFF],
                             pairs[(paired >> 32) & 0xFF], pairs[(paired >> 48) & 0xFF]};
  std::memcpy(out, octet, sizeof octet);
}

}  // namespace

void pageToArgb(const DisplayView& view, uint32_t* out) {
  pagePixelsToArgb(view, PalettePairs(view.palette), 0, PAGE_WIDTH * PAGE_HEIGHT, out);
}

PalettePairs::PalettePairs(const uint8_t* palette) {
  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = colorValueToArgb(palette[i]);
  for (int i = 0; i < 256; ++i)
    pairs[i] = uint64_t{colours[i & 15]} | uint64_t{colours[i >> 4]} << 32;
}

void pagePixelsToArgb(const DisplayView& view, const PalettePairs& palette, int first, int count,
                      uint32_t* out) {
  forEachIndexOctet(
      view, [&](int pixel, uint64_t indices) { putOctet(palette.pairs, indices, out + pixel); },
      first / 8, count / 8);
}

void octetToArgb(const PalettePairs& palette, uint32_t planeBytes, uint32_t* out) {
  putOctet(palette.pairs,
           octetIndices(planeBytes & 0xFF, (planeBytes >> 8) & 0xFF, (planeBytes >> 16) & 0xFF,
                        planeBytes >> 24),
           out);
}

void pageToRgb(const DisplayView& view, uint8_t* out) {
  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = colorValueToArgb(view.palette[i]);
  forEachIndexOctet(view, [&](int pixel, uint64_t indices) {
    uint8_t* p = out + pixel * 3;
    for (int i = 0; i < 8; ++i) {
      const uint32_t c = colours[(indices >> (8 * i)) & 0xF];
      p[3 * i] = static_cast<uint8_t>(c >> 16);
      p[3 * i + 1] = static_cast<uint8_t>(c >> 8);
      p[3 * i + 2] = static_cast<uint8_t>(c);
    }
  });
}

}  // namespace xmas
