// The card's text against a page copy measured in the same run: the title (15 characters at
// size 6), a button label (18 characters at size 2) and the interpreter alone on the glyph
// strings.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "display/surface.h"
#include "vectext/draw_commands.h"
#include "vectext/glyph_table.h"
#include "vectext/text_renderer.h"

namespace {

std::unique_ptr<xmas::Surface> cardSurface() {
  auto surface = std::make_unique<xmas::Surface>();
  xmas::setCardScreen(*surface, 0, 0);
  return surface;
}

// Baseline: copying the four planes of one page.
void BM_MemcpyPage(benchmark::State& state) {
  std::vector<uint8_t> from(xmas::PLANE_COUNT * xmas::PLANE_BYTES, 1);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from.size()));
}
BENCHMARK(BM_MemcpyPage);

void BM_DrawTextTitle(benchmark::State& state) {
  auto surface = cardSurface();
  for (auto _ : state) {
    xmas::drawText(*surface, 147, 143, 8, 6, "Merry Christmas");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 15));  // characters
}
BENCHMARK(BM_DrawTextTitle);

void BM_DrawTextButtonLabel(benchmark::State& state) {
  auto surface = cardSurface();
  for (auto _ : state) {
    xmas::drawText(*surface, 232, 148, 8, 2, "   RESUME MUSIC   ");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 18));
}
BENCHMARK(BM_DrawTextButtonLabel);

// Every glyph string once per iteration at size 4, the pen put back at an origin each time;
// bytes are the bytes of command text interpreted.
void BM_DrawCommandsGlyphStrings(benchmark::State& state) {
  auto surface = cardSurface();
  xmas::drawCommands(*surface, "s4");
  int64_t bytes = 0;
  for (const auto glyph : xmas::GLYPH_TABLE) bytes += static_cast<int64_t>(glyph.size());
  for (auto _ : state) {
    for (const auto glyph : xmas::GLYPH_TABLE) {
      xmas::placeCurrentPoint(*surface, xmas::Point{300, 175});
      xmas::drawCommands(*surface, glyph);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DrawCommandsGlyphStrings);

}  // namespace

BENCHMARK_MAIN();
