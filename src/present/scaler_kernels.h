#pragma once
// The sharp scaler's row kernels: two page rows mixed, a row's pixels doubled, both at once.
// Mixing is done in linear light, as the eye averages: a seam pixel between a black and a white
// dot is as bright as the two dots seen from afar, where mixing the sRGB levels would make it
// the mid grey of half that light, and a dithered area darker than on the page. A portable
// version, and where the processor has them the same sums in SSE2 and SSSE3; the scaler takes
// the fastest there is, and a test holds them to the same bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

namespace xmas::scaler_kernels {

// sRGB levels to linear light and back, through tables. Linear light is kept in 15 bits, so a
// mix of two levels weighted in 256ths fits 23 bits; the way back reads its top 14.
struct LightTables {
  static constexpr int LINEAR_BITS = 15;
  static constexpr int BACK_SHIFT = 1;  // linear >> this indexes `toSrgb`
  std::array<uint16_t, 256> toLinear;
  std::array<uint8_t, ((1 << LINEAR_BITS) >> BACK_SHIFT)> toSrgb;
  // The page's colours are the 64 of the EGA palette, each channel one of four levels (0, 85,
  // 170, 255): per weight, the mix of level a with level b is entry a * 4 + b.
  std::array<std::array<uint8_t, 16>, 257> levelMix;
};
extern const LightTables LIGHT;

// One channel level of x and y mixed in linear light, y weighing `weight` / 256.
inline uint32_t blendChannel(const LightTables& t, uint32_t x, uint32_t y, uint32_t weight) {
  const uint32_t light = (t.toLinear[x] * (256 - weight) + t.toLinear[y] * weight) >> 8;
  return t.toSrgb[light >> LightTables::BACK_SHIFT];
}
inline uint32_t blendChannel(uint32_t x, uint32_t y, uint32_t weight) {
  return blendChannel(LIGHT, x, y, weight);
}

// Each channel of x and y mixed, y weighing `weight` / 256; opaque.
inline uint32_t blend(uint32_t x, uint32_t y, uint32_t weight) {
  return 0xFF000000u | blendChannel((x >> 16) & 0xFF, (y >> 16) & 0xFF, weight) << 16 |
         blendChannel((x >> 8) & 0xFF, (y >> 8) & 0xFF, weight) << 8 |
         blendChannel(x & 0xFF, y & 0xFF, weight);
}

namespace portable {

inline void blendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t width,
                      uint32_t weight) {
  for (size_t x = 0; x < width; ++x) out[x] = blend(a[x], b[x], weight);
}

inline void doubleRow(const uint32_t* page, uint32_t* out, int first, int last) {
  for (int c = first; c <= last; ++c) {
    const uint64_t twice = uint64_t{page[c]} * 0x100000001ull;
    std::memcpy(out + 2 * c, &twice, sizeof twice);
  }
}

inline void blendDoubleRow(const uint32_t* a, const uint32_t* b, uint32_t* out, int first, int last,
                           uint32_t weight) {
  for (int c = first; c <= last; ++c) out[2 * c] = out[2 * c + 1] = blend(a[c], b[c], weight);
}

}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {

inline __m128i load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Two pixels, in the low half; nothing past them is read.
inline __m128i load2(const uint32_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
// Four pixels each twice, from p's four; and the first two of them twice.
inline void storeDoubled4(__m128i p, uint32_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(p, p));
}
inline void storeDoubled2(__m128i p, uint32_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, p));
}

// Page columns first..last, each made by `make(c, pixels)` (four from column c, or two when
// `pixels` is 2) and stored twice over. A row's end is made again as its last four (or two)
// columns, overlapping what is already stored with the same pixels: the snow's rows are two to
// six columns wide, and a pixel at a time would cost them more than the rest of the row.
template <typename Make>
[[gnu::always_inline]] inline void doubleColumns(uint32_t* out, int first, int last, Make make) {
  const int width = last - first + 1;
  if (width < 4) {
    if (width < 2) return;
    storeDoubled2(make(first, 2), out + 2 * first);
    storeDoubled2(make(last - 1, 2), out + 2 * (last - 1));
    return;
  }
  int c = first;
  for (; c + 4 <= last + 1; c += 4) storeDoubled4(make(c, 4), out + 2 * c);
  if (c <= last) storeDoubled4(make(last - 3, 4), out + 2 * (last - 3));
}

// Each pixel twice.
[[gnu::always_inline]] inline void doubleRow(const uint32_t* page, uint32_t* out, int first,
                                             int last) {
  if (first == last) out[2 * first] = out[2 * first + 1] = page[first];
  doubleColumns(out, first, last, [page](int c, int pixels) {
    return pixels == 4 ? load4(page + c) : load2(page + c);
  });
}

}  // namespace sse2

// The mixes with SSSE3's byte shuffle, which looks up the four-level mixes sixteen channels at
// a time; pixels with another level are mixed one at a time. Built for SSSE3: only a caller
// built for it too takes them in, and it runs only where the processor has it (available()).
namespace ssse3 {

bool available();

// Pixels of other colours than the card's, one at a time.
[[gnu::noinline, gnu::cold]] inline __m128i mixOthers(const uint32_t* a, const uint32_t* b,
                                                      int pixels, uint32_t weight) {
  alignas(16) uint32_t mixed[4] = {};
  for (int i = 0; i < pixels; ++i) mixed[i] = blend(a[i], b[i], weight);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(mixed));
}

// Up to four pixels of a and b (`pixels` of them, in the low lanes) mixed. A channel is one of
// the four levels when the level its top two bits name is the channel itself.
[[gnu::target("ssse3")]] inline __m128i mix4(__m128i pa, __m128i pb, __m128i mixes,
                                             const uint32_t* a, const uint32_t* b, int pixels,
                                             uint32_t weight) {
  // a's level times four and b's, each a byte, from the top two bits of each channel.
  const __m128i la4 = _mm_and_si128(_mm_srli_epi16(pa, 4), _mm_set1_epi8(0x0C));
  const __m128i lb = _mm_and_si128(_mm_srli_epi16(pb, 6), _mm_set1_epi8(3));
  // The channel each names: a's levels at every fourth entry, b's at the first four.
  const __m128i levels = _mm_setr_epi32(0, 0x55, 0xAA, 0xFF);
  const __m128i levelsB = _mm_set1_epi32(static_cast<int>(0xFFAA5500u));
  const __m128i exact = _mm_and_si128(_mm_cmpeq_epi8(_mm_shuffle_epi8(levels, la4), pa),
                                      _mm_cmpeq_epi8(_mm_shuffle_epi8(levelsB, lb), pb));
  if (_mm_movemask_epi8(exact) != 0xFFFF) [[unlikely]]
    return mixOthers(a, b, pixels, weight);
  const __m128i mixed = _mm_shuffle_epi8(mixes, _mm_or_si128(la4, lb));
  return _mm_or_si128(mixed, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// The weight's row of LightTables::levelMix.
[[gnu::target("ssse3")]] inline __m128i mixesOf(uint32_t weight) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(LIGHT.levelMix[weight].data()));
}

// Two page rows mixed, four pixels at a time.
[[gnu::target("ssse3")]] inline void blendRows(const uint32_t* a, const uint32_t* b, uint32_t* out,
                                               size_t width, uint32_t weight) {
  const __m128i mixes = mixesOf(weight);
  size_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i mixed =
        mix4(sse2::load4(a + x), sse2::load4(b + x), mixes, a + x, b + x, 4, weight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), mixed);
  }
  for (; x < width; ++x) out[x] = blend(a[x], b[x], weight);
}

// One to three pixels, in the low lanes; nothing past them is read.
inline __m128i loadFew(const uint32_t* p, int pixels) {
  if (pixels == 1) return _mm_cvtsi32_si128(static_cast<int>(p[0]));
  const __m128i two = sse2::load2(p);
  return pixels == 2 ? two : _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(static_cast<int>(p[2])));
}
// The first one to three pixels of p, each twice.
inline void storeDoubledFew(__m128i p, uint32_t* out, int pixels) {
  const __m128i low = _mm_unpacklo_epi32(p, p);
  if (pixels == 1) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
    return;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
  if (pixels == 3) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(p, p));
}

// Two page rows mixed and each pixel doubled, columns first..last, without a mixed row between.
// The snow's rows are one to six columns wide: fewer than four are mixed at once, and a longer
// row's end is mixed again as its last four, overlapping what is already stored with the same
// pixels.
[[gnu::target("ssse3")]] inline void blendDoubleRow(const uint32_t* a, const uint32_t* b,
                                                    uint32_t* out, int first, int last,
                                                    uint32_t weight) {
  const int width = last - first + 1;
  if (width <= 0) return;
  const __m128i mixes = mixesOf(weight);
  if (width < 4) {
    const __m128i mixed = mix4(loadFew(a + first, width), loadFew(b + first, width), mixes,
                               a + first, b + first, width, weight);
    storeDoubledFew(mixed, out + 2 * first, width);
    return;
  }
  const auto mixAt = [=](int c) __attribute__((target("ssse3"))) {
    return mix4(sse2::load4(a + c), sse2::load4(b + c), mixes, a + c, b + c, 4, weight);
  };
  int c = first;
  for (; c + 4 <= last + 1; c += 4) sse2::storeDoubled4(mixAt(c), out + 2 * c);
  if (c <= last) sse2::storeDoubled4(mixAt(last - 3), out + 2 * (last - 3));
}

}  // namespace ssse3
#endif

// The kernels as sets, for the scaler's loops to be built with each.
struct PortableKernels {
  static constexpr auto blendRows = portable::blendRows;
  static constexpr auto doubleRow = portable::doubleRow;
  static constexpr auto blendDoubleRow = portable::blendDoubleRow;
};
#if defined(__SSE2__)
// Whole pixels copied with SSE2, mixes one pixel at a time.
struct Sse2Kernels {
  static constexpr auto blendRows = portable::blendRows;
  static constexpr auto doubleRow = sse2::doubleRow;
  static constexpr auto blendDoubleRow = portable::blendDoubleRow;
};
struct Ssse3Kernels {
  static constexpr auto blendRows = ssse3::blendRows;
  static constexpr auto doubleRow = sse2::doubleRow;
  static constexpr auto blendDoubleRow = ssse3::blendDoubleRow;
};
#endif

}  // namespace xmas::scaler_kernels
