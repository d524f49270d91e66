// A minute of the card made into a 960x720, 30 fps video, against the same minute headless
// without one: the video must take at most a quarter of its own length. And a minute of a card
// made from a photograph, and the painted default card, as MP4 and as WebM: the file's size,
// the time it took, and how close its frames are to the pages there, scaled (mean absolute
// difference of 8-bit RGB over 255): at 30 s, a keyframe, and at 35 s, half way to the next.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/card.h"
#include "app/startup.h"
#include "backends/headless/headless_platform.h"
#include "capture/video/video_encoder.h"
#include "common/errors.h"
#include "display/surface.h"
#include "dither/quantise.h"
#include "dither/resample.h"
#include "io/png_file.h"
#include "music/music_queue.h"
#include "photo/photo_reader.h"
#include "picture/picture_writer.h"
#include "support/video_frames.h"

namespace {

constexpr double CARD_SECONDS = 60;

// The whole card for a minute of card time, as `xmascard --headless --until 60 [--video]`
// runs it; the wall time in seconds.
double runCardMinute(const std::string& video, xmas::VideoSettings settings = {},
                     const std::string& picture = std::string(XMAS_BINARY_DIR) + "/xmas.ddr",
                     const std::vector<std::pair<int, std::string>>& shots = {}) {
  const auto start = std::chrono::steady_clock::now();
  xmas::HeadlessOptions headless;
  headless.until = CARD_SECONDS;
  for (const auto& [milliseconds, file] : shots) headless.shots.push_back({0, milliseconds, file});
  std::unique_ptr<xmas::VideoEncoder> encoder;
  if (!video.empty()) {
    settings.path = video;
    encoder = std::make_unique<xmas::VideoEncoder>(settings);
    xmas::VideoEncoder* e = encoder.get();
    headless.video.path = video;
    headless.video.framesPerSecond = settings.framesPerSecond;
    headless.video.frame = [e](const xmas::DisplayView* page) { e->addFrame(page); };
    headless.video.sound = [e](std::span<const int16_t> samples) { e->addSamples(samples); };
    headless.video.finish = [e](int64_t milliseconds) { e->finish(milliseconds); };
  }
  auto platform = xmas::makeHeadlessPlatform(headless);
  auto surface = std::make_unique<xmas::Surface>();
  xmas::CardOptions options;
  options.picturePath = picture;
  xmas::Card card(*platform, *surface, options);
  try {
    xmas::runCard(card);
  } catch (const xmas::ProgramExit&) {
  }
  card.playEvent.ending = true;
  xmas::stopPlayer(card.musicQueue);
  platform->finishRun(0);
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

// The card's picture made from a photograph of Debian's mate-backgrounds (GPL-2+), or from a
// made-up one of noise and gradients when it is not installed.
std::string photoCard() {
  const std::filesystem::path card =
      std::filesystem::temp_directory_path() / "video_bench_photo.ddr";
  const std::filesystem::path photo = "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg";
  xmas::RgbImage image;
  if (std::filesystem::exists(photo)) {
    image = xmas::fitToPage(xmas::readPhoto(photo.string()).image);
  } else {
    image = {xmas::PAGE_WIDTH, xmas::PAGE_HEIGHT, {}};
    uint32_t noise = 1;
    for (int y = 0; y < xmas::PAGE_HEIGHT; ++y)
      for (int x = 0; x < xmas::PAGE_WIDTH; ++x) {
        noise = noise * 1103515245u + 12345u;
        image.rgb.insert(image.rgb.end(), {uint8_t(x * 255 / 640), uint8_t(100 + (noise >> 27)),
                                           uint8_t(y * 255 / 350)});
      }
  }
  std::ofstream(card, std::ios::binary)
      << xmas::encodePictureFile(xmas::quantiseToPage(image, xmas::Dither::FloydSteinberg));
  return card.string();
}

// A minute of the card with the picture given: the file's size and its frames at 30 s and 35 s
// against the pages there.
void measureCardMinute(benchmark::State& state, const std::string& picture,
                       const std::string& extension, xmas::VideoQuality quality) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string path = (dir / ("video_bench_photo" + extension)).string();
  const std::vector<std::pair<int, std::string>> shots = {
      {30000, (dir / "video_bench_photo_at30.png").string()},
      {35000, (dir / "video_bench_photo_at35.png").string()}};
  xmas::VideoSettings settings;
  settings.quality = quality;
  double seconds = 0;
  for (auto _ : state) {
    seconds = runCardMinute(path, settings, picture, shots);
    state.SetIterationTime(seconds);
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  // As ffmpeg shows the frames, and (iMAE) as an interpolating player does.
  for (const bool interpolated : {false, true}) {
    for (const auto& [milliseconds, file] : shots) {
      const xmas::RgbImage frame =
          xmas::test::videoFrame(path, milliseconds * 30 / 1000, interpolated);
      const xmas::RgbImage page = xmas::readPng(file);
      const std::string name =
          std::string(interpolated ? "iMAE_" : "MAE_") + std::to_string(milliseconds / 1000) + "s";
      state.counters[name] =
          frame.rgb.empty()
              ? 1.0
              : xmas::test::meanAbsoluteDifference(
                    frame.rgb, xmas::test::shotInFrame(page, frame.width, frame.height));
    }
  }
  std::filesystem::remove(path);
}

void BM_PhotoCardMinute(benchmark::State& state, std::string extension,
                        xmas::VideoQuality quality) {
  measureCardMinute(state, photoCard(), extension, quality);
}

void BM_DefaultCardMinute(benchmark::State& state, std::string extension,
                          xmas::VideoQuality quality) {
  measureCardMinute(state, std::string(XMAS_BINARY_DIR) + "/xmas.ddr", extension, quality);
}
BENCHMARK_CAPTURE(BM_DefaultCardMinute, mp4_standard, ".mp4", xmas::VideoQuality::Standard)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DefaultCardMinute, webm_standard, ".webm", xmas::VideoQuality::Standard)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PhotoCardMinute, mp4_standard, ".mp4", xmas::VideoQuality::Standard)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PhotoCardMinute, webm_standard, ".webm", xmas::VideoQuality::Standard)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PhotoCardMinute, mp4_small, ".mp4", xmas::VideoQuality::Small)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PhotoCardMinute, mp4_high, ".mp4", xmas::VideoQuality::High)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PhotoCardMinute, webm_small, ".webm", xmas::VideoQuality::Small)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PhotoCardMinute, webm_high, ".webm", xmas::VideoQuality::High)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
