// The scaler's portable row kernels, which no x86 build of the card runs, give the SSE2 ones'
// pixels bit for bit: every weight, every width around the four-pixel steps, any alignment.

#include "present/scaler_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace xmas {
namespace {

namespace kernels = scaler_kernels;

// Gives the same pixels for the same seed on every run, so a mismatch can be repeated. The top 24
// bits of each step become the colour, and alpha is always 0xFF.
std::vector<uint32_t> noise(uint32_t seed, size_t count) {
  std::vector<uint32_t> out(count);
  for (uint32_t& p : out) {
    seed = seed * 1664525u + 1013904223u;
    p = 0xFF000000u | (seed >> 8);
  }
  return out;
}

#if defined(__SSE2__)

// Five steps of four pixels and three left over, so the widths up to it cover every remainder.
constexpr int MOST = 23;  // pixels in a row under test
// Its alpha is not 0xFF, so it cannot be mistaken for a noise pixel.
constexpr uint32_t UNWRITTEN = 0x12345678u;

// Shifts the sources by 0 to 2 pixels to vary their alignment. Whole buffers are compared, so a
// kernel that writes past width is caught as well as one that mixes wrongly.
TEST(ScalerKernels, PortableBlendRowsIsTheSse2One) {
  const std::vector<uint32_t> a = noise(1, MOST + 3);
  const std::vector<uint32_t> b = noise(2, MOST + 3);
  for (uint32_t weight = 0; weight <= 256; ++weight)
    for (size_t from = 0; from < 3; ++from)
      for (size_t width = 0; width <= MOST; ++width) {
        std::vector<uint32_t> portable(MOST + 3, UNWRITTEN), sse2(MOST + 3, UNWRITTEN);
        kernels::portable::blendRows(a.data() + from, b.data() + from, portable.data(), width,
                                     weight);
        kernels::sse2::blendRows(a.data() + from, b.data() + from, sse2.data(), width, weight);
        ASSERT_EQ(portable, sse2) << "weight " << weight << " width " << width;
      }
}

// Both ends of the range are included, and last = first - 1 stands for an empty one, which must
// write nothing.
TEST(ScalerKernels, PortableDoubleRowIsTheSse2One) {
  const std::vector<uint32_t> page = noise(3, MOST + 1);
  for (int first = 0; first < 5; ++first)
    for (int last = first - 1; last < MOST; ++last) {
      std::vector<uint32_t> portable(2 * MOST + 2, UNWRITTEN), sse2(2 * MOST + 2, UNWRITTEN);
      kernels::portable::doubleRow(page.data(), portable.data(), first, last);
      kernels::sse2::doubleRow(page.data(), sse2.data(), first, last);
      ASSERT_EQ(portable, sse2) << first << ".." << last;
      // Output places follow the page column, not the start of the range: column 5 lands at 11
      // even when first is 4.
      for (int c = first; c <= last; ++c) ASSERT_EQ(sse2[2 * c + 1], page[c]);
    }
}

TEST(ScalerKernels, PortableBlendDoubleRowIsTheSse2One) {
  const std::vector<uint32_t> a = noise(4, MOST + 1);
  const std::vector<uint32_t> b = noise(5, MOST + 1);
  // Every third weight from 0 to 255 keeps the three nested loops short.
  for (uint32_t weight = 0; weight <= 256; weight += 3)
    for (int first = 0; first < 5; ++first)
      for (int last = first - 1; last < MOST; ++last) {
        std::vector<uint32_t> portable(2 * MOST + 2, UNWRITTEN), sse2(2 * MOST + 2, UNWRITTEN);
        kernels::portable::blendDoubleRow(a.data(), b.data(), portable.data(), first, last, weight);
        kernels::sse2::blendDoubleRow(a.data(), b.data(), sse2.data(), first, last, weight);
        ASSERT_EQ(portable, sse2) << "weight " << weight << " " << first << ".." << last;
      }
}

#endif

// Both against the one-pixel mix, which the whole scaler's tests pin: the ends and the middle.
TEST(ScalerKernels, TheRowMixIsThePixelMix) {
  const std::vector<uint32_t> a = noise(6, 9);
  const std::vector<uint32_t> b = noise(7, 9);
  for (const uint32_t weight : {0u, 1u, 128u, 255u, 256u}) {
    std::vector<uint32_t> out(9);
    // Compiled outside the SSE2 condition, so this check also runs in builds where the comparisons
    // above are left out.
    kernels::fast::blendRows(a.data(), b.data(), out.data(), out.size(), weight);
    for (size_t x = 0; x < out.size(); ++x)
      EXPECT_EQ(out[x], kernels::blend(a[x], b[x], weight)) << weight;
  }
  // Half of 255 is 127.5, which is cut to 0x7F, and alpha stays 0xFF. Weight 0 returns the first
  // pixel and 256 the second, both unchanged.
  EXPECT_EQ(kernels::blend(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF7F7F7Fu);
  EXPECT_EQ(kernels::blend(0xFF102030u, 0xFF405060u, 0), 0xFF102030u);
  EXPECT_EQ(kernels::blend(0xFF102030u, 0xFF405060u, 256), 0xFF405060u);
}

}  // namespace
}  // namespace xmas
