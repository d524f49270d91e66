#pragma once
// The sharp scaler's row kernels: two page rows mixed, a row's pixels doubled, both at once. A
// portable version, and where the processor has them the same sums in SSE2; the scaler takes
// the fastest there is, and a test holds the two to the same bits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xmas::scaler_kernels {

// Each channel of x and y mixed, y weighing `weight` / 256.
inline uint32_t blend(uint32_t x, uint32_t y, uint32_t weight) {
  const uint32_t rb = ((x & 0xFF00FFu) * (256 - weight) + (y & 0xFF00FFu) * weight) >> 8;
  const uint32_t g = ((x & 0x00FF00u) * (256 - weight) + (y & 0x00FF00u) * weight) >> 8;
  return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

namespace portable {

// Two pixels at once: the channels spread to 16-bit lanes, where a product by at most 256
// cannot reach the next lane. Alpha (0xFF in both) stays 0xFF.
inline void blendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t width,
                      uint32_t weight) {
  constexpr uint64_t LANES = 0x00FF00FF00FF00FFull;
  const uint64_t wb = weight;
  const uint64_t wa = 256 - weight;
  size_t x = 0;
  for (; x + 2 <= width; x += 2) {
    uint64_t pa, pb;
    std::memcpy(&pa, a + x, 8);
    std::memcpy(&pb, b + x, 8);
    const uint64_t low = (((pa & LANES) * wa + (pb & LANES) * wb) >> 8) & LANES;
    const uint64_t high = (((pa >> 8) & LANES) * wa + ((pb >> 8) & LANES) * wb) & ~LANES;
    const uint64_t mixed = low | high;
    std::memcpy(out + x, &mixed, 8);
  }
  for (; x < width; ++x) out[x] = blend(a[x], b[x], weight);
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

// Four pixels of a and b mixed, each channel in a 16-bit lane: a * (256 - w) + b * w is at most
// 255 * 256, so it never overflows the lane. The same sums as blend(), bit for bit.
inline __m128i mix4(__m128i pa, __m128i pb, __m128i wa, __m128i wb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
  const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
  return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}
inline __m128i load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Two pixels, in the low half; nothing past them is read.
inline __m128i load2(const uint32_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline __m128i blend4(const uint32_t* a, const uint32_t* b, __m128i wa, __m128i wb) {
  return mix4(load4(a), load4(b), wa, wb);
}
// Four pixels each twice, from p's four; and the first two of them twice.
inline void storeDoubled4(__m128i p, uint32_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(p, p));
}
inline void storeDoubled2(__m128i p, uint32_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, p));
}

// Two page rows mixed, four pixels at a time.
inline void blendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t width,
                      uint32_t weight) {
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  size_t x = 0;
  for (; x + 4 <= width; x += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), blend4(a + x, b + x, wa, wb));
  }
  for (; x < width; ++x) out[x] = blend(a[x], b[x], weight);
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

// Two page rows mixed and each pixel doubled, columns first..last, without a mixed row between.
[[gnu::always_inline]] inline void blendDoubleRow(const uint32_t* a, const uint32_t* b,
                                                  uint32_t* out, int first, int last,
                                                  uint32_t weight) {
  if (first == last) out[2 * first] = out[2 * first + 1] = blend(a[first], b[first], weight);
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  doubleColumns(out, first, last, [=](int c, int pixels) {
    return pixels == 4 ? mix4(load4(a + c), load4(b + c), wa, wb)
                       : mix4(load2(a + c), load2(b + c), wa, wb);
  });
}

}  // namespace sse2
namespace fast = sse2;
#else
namespace fast = portable;
#endif

}  // namespace xmas::scaler_kernels
