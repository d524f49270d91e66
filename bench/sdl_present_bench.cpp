// The CPU side of presenting a page in a window without a graphics processor: the sharp
// scale of the page to a 1280 x 960 picture, against a plain copy of the same output bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/page_pixels.h"
#include "platform/sdl/sharp_scaler.h"

namespace {

constexpr int OUT_W = 1280;
constexpr int OUT_H = 960;

std::vector<uint32_t> testPage() {
  std::vector<uint32_t> page(xmas::PAGE_WIDTH * xmas::PAGE_HEIGHT);
  uint32_t seed = 12345;
  for (uint32_t& p : page) {
    seed = seed * 1103515245u + 12345u;
    p = xmas::colorValueToArgb(static_cast<uint8_t>((seed >> 16) & 63));
  }
  return page;
}

void BM_SharpScale1280x960(benchmark::State& state) {
  const std::vector<uint32_t> page = testPage();
  std::vector<uint32_t> out(OUT_W * OUT_H);
  xmas::SharpScaler scaler;
  scaler.resize({OUT_W, OUT_H});
  for (auto _ : state) {
    scaler.scale(page.data(), nullptr, out.data(), OUT_W * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScale1280x960);

void BM_BaselineMemcpyOfTheOutput(benchmark::State& state) {
  std::vector<uint32_t> from(OUT_W * OUT_H, 0xFF123456u);
  std::vector<uint32_t> out(OUT_W * OUT_H);
  for (auto _ : state) {
    std::memcpy(out.data(), from.data(), out.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineMemcpyOfTheOutput);

}  // namespace

BENCHMARK_MAIN();
