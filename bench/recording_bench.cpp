// The card recorded on the virtual clock as the maker's page records it for a video: ten
// seconds of card time, every frame sharp-scaled to 960 x 720, against a memcpy of the same
// frames' bytes. What is left of the page's time for a minute goes to the browser's encoders.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "backends/recording/recording_platform.h"
#include "machine/page_pixels.h"
#include "present/sharp_scaler.h"

namespace {

constexpr int WIDTH = 960, HEIGHT = 720, FPS = 30, SECONDS = 10;

void BM_MemcpyFrames(benchmark::State& state) {
  std::vector<uint32_t> from(size_t{WIDTH} * HEIGHT, 0xFF102030u), to(from.size());
  for (auto _ : state) {
    for (int k = 0; k < SECONDS * FPS; ++k) {
      std::memcpy(to.data(), from.data(), from.size() * 4);
      benchmark::DoNotOptimize(to.data());
    }
  }
  state.SetLabel("10 s of 960x720 frames");
}
BENCHMARK(BM_MemcpyFrames)->Unit(benchmark::kMillisecond);

void BM_RecordTenSeconds(benchmark::State& state) {
  xmas::CardOptions card;
  card.picturePath = XMAS_BINARY_DIR "/xmas.ddr";
  std::ifstream file(card.picturePath, std::ios::binary);
  const std::string picture((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  card.greeting = "Happy Holidays!";
  card.from = "Love, Ann and Tom";
  std::vector<uint32_t> page(size_t{xmas::PAGE_WIDTH} * xmas::PAGE_HEIGHT);
  std::vector<uint32_t> scaled(size_t{WIDTH} * HEIGHT);
  size_t samples = 0;
  for (auto _ : state) {
    xmas::SharpScaler scaler;
    scaler.resize({WIDTH, HEIGHT});
    xmas::RecordingOptions options;
    options.picture = picture;
    options.untilMilliseconds = SECONDS * 1000;
    options.framesPerSecond = FPS;
    options.frame = [&](const xmas::DisplayView* view, int64_t) {
      if (!view) return;
      xmas::pageToArgb(*view, page.data());
      scaler.scale(page.data(), scaled.data(), WIDTH * 4);
      benchmark::DoNotOptimize(scaled.data());
    };
    options.sound = [&](std::span<const int16_t> s) { samples += s.size(); };
    auto platform = xmas::makeRecordingPlatform(options);
    xmas::runCardToEnd(*platform, card);
  }
  benchmark::DoNotOptimize(samples);
  state.SetLabel("10 s of card time, frames scaled");
}
BENCHMARK(BM_RecordTenSeconds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
