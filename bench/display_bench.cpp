// The surface's hot paths: the page copy of every snow pass against memcpy of the same bytes,
// a whole-page fill, flood fills, a pass of flake pixels and picture-strip puts.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "display/image_block.h"
#include "display/primitives.h"
#include "display/surface.h"

namespace {

std::unique_ptr<xmas::Surface> cardSurface() {
  auto surface = std::make_unique<xmas::Surface>();
  xmas::setCardScreen(*surface, 0, 0);
  return surface;
}

void BM_MemcpyOfAPage(benchmark::State& state) {
  const size_t bytes = size_t{xmas::PLANE_COUNT} * xmas::PLANE_USED_BYTES;
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOfAPage);

void BM_CopyPage(benchmark::State& state) {
  auto s = cardSurface();
  xmas::fillBox(*s, 0, 0, 639, 349, 5);
  for (auto _ : state) {
    xmas::copyPage(*s, 1, 0);
    benchmark::DoNotOptimize(s->pages[0].planes[0].data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * xmas::PLANE_COUNT * xmas::PLANE_USED_BYTES));
}
BENCHMARK(BM_CopyPage);

void BM_FillBoxWholePage(benchmark::State& state) {
  auto s = cardSurface();
  int16_t colour = 0;
  for (auto _ : state) {
    xmas::fillBox(*s, 0, 0, 640, 350, colour);
    colour = static_cast<int16_t>((colour + 1) & 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillBoxWholePage);

// A flood fill of the whole empty page against one inside a 10 x 10 box: the small fill must
// cost in proportion to its area, not the page's. The whole-page fillBox above is the baseline.
void BM_FloodFillWholePage(benchmark::State& state) {
  auto s = cardSurface();
  uint8_t colour = 1;
  for (auto _ : state) {
    xmas::floodFill(*s, xmas::Point{320, 175}, colour, 15);
    colour = static_cast<uint8_t>(colour % 14 + 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloodFillWholePage);

void BM_FloodFillSmallBox(benchmark::State& state) {
  auto s = cardSurface();
  xmas::drawBox(*s, 300, 170, 311, 181, 15);
  uint8_t colour = 1;
  for (auto _ : state) {
    xmas::floodFill(*s, xmas::Point{305, 175}, colour, 15);
    colour = static_cast<uint8_t>(colour % 14 + 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloodFillSmallBox);

// Four pixels for each of 200 flakes, spread over the page as the snow is.
void BM_SetPixel800(benchmark::State& state) {
  auto s = cardSurface();
  std::vector<xmas::Point> points;
  uint32_t seed = 1;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    const auto x = static_cast<int16_t>((seed >> 16) % 641);
    seed = seed * 1103515245u + 12345u;
    const auto y = static_cast<int16_t>((seed >> 16) % 351);
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
      points.push_back({static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy)});
    }
  }
  for (auto _ : state) {
    for (const xmas::Point p : points) xmas::setPixel(*s, p.x, p.y, 15);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}
BENCHMARK(BM_SetPixel800);

void BM_MemcpyOfAStrip(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(xmas::blockSizeBytes(640, 70));
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfAStrip);

// A strip captured from a filled page and put back at x with the given action. At x = 5 the
// strip is 632 wide (x + w must stay within 640), so every plane row is shifted by five bits.
void putStrip(benchmark::State& state, int16_t x, int16_t width, int16_t action) {
  auto s = cardSurface();
  for (int16_t y = 0; y < 70; ++y) xmas::drawLine(*s, 0, y, 639, static_cast<int16_t>(y / 2), y);
  std::vector<uint16_t> strip(22405);
  xmas::captureBlock(*s, 0, 0, static_cast<int16_t>(width - 1), 69, strip);
  for (auto _ : state) {
    xmas::putBlock(*s, x, 140, strip, action);
    benchmark::ClobberMemory();
  }
}

void BM_PutStripCopyAt0(benchmark::State& state) {
  putStrip(state, 0, 640, xmas::PUT_COPY);
}
BENCHMARK(BM_PutStripCopyAt0);

void BM_PutStripXorAt5(benchmark::State& state) {
  putStrip(state, 5, 632, xmas::PUT_XOR);
}
BENCHMARK(BM_PutStripXorAt5);

}  // namespace

BENCHMARK_MAIN();
