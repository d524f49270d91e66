// The card's text against a page copy measured in the same run: the title (15 characters at
// size 6), a button label (18 characters at size 2), the interpreter alone on the glyph
// strings, accented words and the title's fitting rule.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/title_screen.h"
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

// The title's words beyond ASCII: "Joyeux Noël" drawn at size 6, against the ASCII title above.
void BM_DrawWordsAccentedTitle(benchmark::State& state) {
  auto surface = cardSurface();
  const std::u32string words = U"Joyeux No\u00EBl";
  for (auto _ : state) {
    xmas::drawWords(*surface, 147, 143, 8, 6, words);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_DrawWordsAccentedTitle);

// The fitting rule as the card maker calls it on every keystroke: decoding, composing, the
// missing characters and the size, with the room left (the longest line found anew).
void BM_FitTitleLine(benchmark::State& state) {
  const std::string words = state.range(0) == 0
                                ? "Joyeux No\xC3\xABl"
                                : "Merry Christmas and a Happy New Year to all of you from all";
  xmas::fitTitleLine(xmas::TitleLine::Greeting, words);  // the font's tables built once
  for (auto _ : state)
    benchmark::DoNotOptimize(xmas::fitTitleLine(xmas::TitleLine::Greeting, words));
  state.SetLabel(state.range(0) == 0 ? "11 characters" : "59 characters");
}
BENCHMARK(BM_FitTitleLine)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
