// The scaler's row kernels mix in linear light; the SSSE3 ones, which take the card's colours
// sixteen channels at a time, give the portable ones' pixels bit for bit: every weight, every
// width around the four-pixel steps, any alignment, the card's colours and any others.

#include "present/scaler_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/page_pixels.h"

namespace xmas {
namespace {

namespace kernels = scaler_kernels;

std::vector<uint32_t> noise(uint32_t seed, size_t count) {
  std::vector<uint32_t> out(count);
  for (uint32_t& p : out) {
    seed = seed * 1664525u + 1013904223u;
    p = 0xFF000000u | (seed >> 8);
  }
  return out;
}

// Pixels of the 64 colours the card shows, and now and then one of another level.
std::vector<uint32_t> cardColours(uint32_t seed, size_t count, bool otherLevels) {
  std::vector<uint32_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = colorValueToArgb(static_cast<uint8_t>(seed >> 26));
    if (otherLevels && (seed >> 8) % 7 == 0) out[i] ^= 0x00000100u;
  }
  return out;
}

uint8_t channel(uint32_t pixel, int shift) {
  return static_cast<uint8_t>(pixel >> shift);
}

TEST(ScalerKernels, EveryLevelComesBackFromLinearLight) {
  const auto& t = kernels::LIGHT;
  EXPECT_EQ(t.toLinear[0], 0);
  EXPECT_EQ(t.toLinear[255], (1 << kernels::LightTables::LINEAR_BITS) - 1);
  for (uint32_t level = 0; level < 256; ++level) {
    if (level > 0) {
      EXPECT_LT(t.toLinear[level - 1], t.toLinear[level]) << level;
    }
    EXPECT_EQ(t.toSrgb[t.toLinear[level] >> kernels::LightTables::BACK_SHIFT], level);
  }
}

// Half of white's light is sRGB level 187.5, not 128; a quarter of it 137; the mid mix of the
// card's two inner levels (9 % and 40 % of the light) 136. A pixel mixed with itself, or
// weighed wholly to one side, is that pixel.
TEST(ScalerKernels, MixesAreOfTheLight) {
  EXPECT_NEAR(channel(kernels::blend(0xFF000000u, 0xFFFFFFFFu, 128), 0), 187.5, 0.5);
  EXPECT_NEAR(channel(kernels::blend(0xFF000000u, 0xFFFFFFFFu, 64), 8), 137, 1);
  EXPECT_NEAR(channel(kernels::blend(0xFF005500u, 0xFF00AA00u, 128), 8), 136, 1);
  EXPECT_EQ(kernels::blend(0xFF102030u, 0xFF405060u, 0), 0xFF102030u);
  EXPECT_EQ(kernels::blend(0xFF102030u, 0xFF405060u, 256), 0xFF405060u);
  for (const uint32_t p : noise(8, 64))
    for (uint32_t weight = 0; weight <= 256; weight += 5)
      ASSERT_EQ(kernels::blend(p, p, weight), p) << std::hex << p << " " << weight;
}

#if defined(__SSE2__)

// Five steps of four pixels and three left over, so the widths up to it cover every remainder.
constexpr int MOST = 23;  // pixels in a row under test
// Its alpha is not 0xFF, so it cannot be mistaken for a noise pixel.
constexpr uint32_t UNWRITTEN = 0x12345678u;

struct Rows {
  const char* name;
  std::vector<uint32_t> a, b;
};

std::vector<Rows> rowsUnderTest() {
  return {{"card colours", cardColours(1, MOST + 3, false), cardColours(2, MOST + 3, false)},
          {"a few others", cardColours(3, MOST + 3, true), cardColours(4, MOST + 3, true)},
          {"noise", noise(5, MOST + 3), noise(6, MOST + 3)}};
}

class Ssse3Kernels : public testing::Test {
 protected:
  void SetUp() override {
    if (!kernels::ssse3::available()) GTEST_SKIP() << "this processor has no SSSE3";
  }
};

TEST_F(Ssse3Kernels, BlendRowsIsThePortableOne) {
  for (const Rows& rows : rowsUnderTest())
    for (uint32_t weight = 0; weight <= 256; ++weight)
      for (size_t from = 0; from < 3; ++from)
        for (size_t width = 0; width <= MOST; ++width) {
          std::vector<uint32_t> portable(MOST + 3, UNWRITTEN), ssse3(MOST + 3, UNWRITTEN);
          kernels::portable::blendRows(rows.a.data() + from, rows.b.data() + from, portable.data(),
                                       width, weight);
          kernels::ssse3::blendRows(rows.a.data() + from, rows.b.data() + from, ssse3.data(), width,
                                    weight);
          ASSERT_EQ(portable, ssse3) << rows.name << " weight " << weight << " width " << width;
        }
}

TEST_F(Ssse3Kernels, BlendDoubleRowIsThePortableOne) {
  for (const Rows& rows : rowsUnderTest())
    for (uint32_t weight = 0; weight <= 256; weight += 3)
      for (int first = 0; first < 5; ++first)
        for (int last = first - 1; last < MOST; ++last) {
          std::vector<uint32_t> portable(2 * MOST + 2, UNWRITTEN), ssse3(2 * MOST + 2, UNWRITTEN);
          kernels::portable::blendDoubleRow(rows.a.data(), rows.b.data(), portable.data(), first,
                                            last, weight);
          kernels::ssse3::blendDoubleRow(rows.a.data(), rows.b.data(), ssse3.data(), first, last,
                                         weight);
          ASSERT_EQ(portable, ssse3)
              << rows.name << " weight " << weight << " " << first << ".." << last;
        }
}

TEST(ScalerKernels, Sse2DoubleRowIsThePortableOne) {
  const std::vector<uint32_t> page = noise(3, MOST + 1);
  for (int first = 0; first < 5; ++first)
    for (int last = first - 1; last < MOST; ++last) {
      std::vector<uint32_t> portable(2 * MOST + 2, UNWRITTEN), sse2(2 * MOST + 2, UNWRITTEN);
      kernels::portable::doubleRow(page.data(), portable.data(), first, last);
      kernels::sse2::doubleRow(page.data(), sse2.data(), first, last);
      ASSERT_EQ(portable, sse2) << first << ".." << last;
      for (int c = first; c <= last; ++c) ASSERT_EQ(sse2[2 * c + 1], page[c]);
    }
}

#endif

// The row mix is the pixel mix, at the ends and in the middle.
TEST(ScalerKernels, TheRowMixIsThePixelMix) {
  const std::vector<uint32_t> a = noise(6, 9);
  const std::vector<uint32_t> b = noise(7, 9);
  for (const uint32_t weight : {0u, 1u, 128u, 255u, 256u}) {
    std::vector<uint32_t> out(9);
    kernels::portable::blendRows(a.data(), b.data(), out.data(), out.size(), weight);
    for (size_t x = 0; x < out.size(); ++x)
      EXPECT_EQ(out[x], kernels::blend(a[x], b[x], weight)) << weight;
  }
}

}  // namespace
}  // namespace xmas
