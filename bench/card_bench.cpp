// One snow pass against a memcpy of the page, and a pass with the conversion for the window.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/card.h"
#include "app/snow.h"
#include "backends/headless/headless_platform.h"
#include "display/surface.h"
#include "machine/page_pixels.h"

namespace {

// Times one snow pass whole, as its page copy alone and its flake step alone, and with the window
// conversion added, so each part's share can be read by subtraction. The snow benchmarks each
// build their own fixture before the timed loop, which keeps setup out of the figures. Members
// initialise in declaration order, so platform and surface must stay above card, which binds to
// both.
struct SnowFixture {
  std::unique_ptr<xmas::Platform> platform = xmas::makeHeadlessPlatform({});
  std::unique_ptr<xmas::Surface> surface = std::make_unique<xmas::Surface>();
  xmas::Card card{*platform, *surface};
  SnowFixture() {
    xmas::setCardScreen(*surface, 0, 0);
    xmas::initFlakes(card);
  }
  void pass() {
    xmas::copyPage(*surface, 1, 0);
    xmas::stepFlakes(card);
  }
};

// Baselines: the page's 128 KiB storage in one memcpy, and the 112000 bytes of its four planes'
// used rows in four, which is what copyPage moves.
void BM_MemcpyPage(benchmark::State& state) {
  // Two shapes run: 131072 bytes in one piece, or 28000 bytes in each of 4 pieces, 112000 in all.
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const auto pieces = static_cast<std::size_t>(state.range(1));
  std::vector<uint8_t> from(bytes * pieces, 1);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < pieces; ++i)
      std::memcpy(to.data() + i * bytes, from.data() + i * bytes, bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from.size()));
}
BENCHMARK(BM_MemcpyPage)
    ->Args({xmas::PLANE_COUNT * xmas::PLANE_BYTES, 1})
    ->Args({xmas::PLANE_USED_BYTES, xmas::PLANE_COUNT});

void BM_SnowPass(benchmark::State& state) {
  SnowFixture f;
  for (auto _ : state) {
    f.pass();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnowPass);

void BM_StepFlakesAlone(benchmark::State& state) {
  SnowFixture f;
  for (auto _ : state) {
    // No page copy comes between these steps, so the page is not renewed as it is in a full pass.
    xmas::stepFlakes(f.card);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StepFlakesAlone);

void BM_CopyPageAlone(benchmark::State& state) {
  SnowFixture f;
  for (auto _ : state) {
    xmas::copyPage(*f.surface, 1, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPageAlone);

void BM_SnowPassWithWindowConversion(benchmark::State& state) {
  SnowFixture f;
  std::vector<uint32_t> argb(xmas::PAGE_WIDTH * xmas::PAGE_HEIGHT);
  xmas::DisplayView view;
  // The view holds bare pointers into the fixture's surface, so it is filled once and each
  // conversion reads the planes as they stand then.
  for (int p = 0; p < xmas::PLANE_COUNT; ++p) view.planes[p] = f.surface->pages[0].planes[p].data();
  view.palette = f.surface->palette.data();
  for (auto _ : state) {
    f.pass();
    xmas::pageToArgb(view, argb.data());
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_SnowPassWithWindowConversion);

}  // namespace

BENCHMARK_MAIN();
