// A minute of the card made into a 960x720, 30 fps video, against the same minute headless
// without one: the video must take at most a quarter of its own length.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/card.h"
#include "app/startup.h"
#include "backends/headless/headless_platform.h"
#include "capture/video_encoder.h"
#include "common/errors.h"
#include "display/surface.h"
#include "music/music_queue.h"

namespace {

constexpr double CARD_SECONDS = 60;

// The whole card for a minute of card time, as `xmascard --headless --until 60 [--video]`
// runs it; the wall time in seconds.
double runCardMinute(const std::string& video) {
  const auto start = std::chrono::steady_clock::now();
  xmas::HeadlessOptions headless;
  headless.until = CARD_SECONDS;
  std::unique_ptr<xmas::VideoEncoder> encoder;
  if (!video.empty()) {
    xmas::VideoSettings settings;
    settings.path = video;
    settings.lengthMilliseconds = static_cast<int64_t>(CARD_SECONDS * 1000);
    encoder = std::make_unique<xmas::VideoEncoder>(settings);
    xmas::VideoEncoder* e = encoder.get();
    headless.video.path = video;
    headless.video.frame = [e](const xmas::DisplayView* page) { e->addFrame(page); };
    headless.video.sound = [e](std::span<const int16_t> samples) { e->addSamples(samples); };
    headless.video.finish = [e](int64_t milliseconds) { e->finish(milliseconds); };
  }
  auto platform = xmas::makeHeadlessPlatform(headless);
  auto surface = std::make_unique<xmas::Surface>();
  xmas::CardOptions options;
  options.picturePath = std::string(XMAS_BINARY_DIR) + "/xmas.ddr";
  xmas::Card card(*platform, *surface, options);
  try {
    xmas::runCard(card);
  } catch (const xmas::ProgramExit&) {
  }
  card.playEvent.ending = true;
  xmas::stopPlayer(card.musicQueue);
  platform->endProgram(0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CardMinuteHeadless(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = runCardMinute("");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_CardMinuteHeadless)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_CardMinuteAsVideo(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "video_bench.mp4").string();
  double plain = 0, video = 0;
  for (auto _ : state) {
    plain += runCardMinute("");
    const double seconds = runCardMinute(path);
    video += seconds;
    state.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_s"] = plain / n;
  state.counters["video_over_plain"] = video / plain;
  // At most 0.25: a minute of video made in 15 s.
  state.counters["video_over_length"] = video / n / CARD_SECONDS;
  std::filesystem::remove(path);
}
BENCHMARK(BM_CardMinuteAsVideo)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
