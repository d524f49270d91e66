// A photo onto the page on black bars, as the picture tool's --fit pad and the card maker's
// "All of the photo, on black" make it, against the same number of pixels already 4:3 and
// against making the bars first. The maker is given photos of up to 12 million pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dither/resample.h"

namespace {

xmas::RgbImage photo(int width, int height) {
  xmas::RgbImage image{width, height, {}};
  image.rgb.resize(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = uint8_t(i * 7 % 251);
  return image;
}

// The bars made: the photo centred on a black 4:3 canvas.
xmas::RgbImage onBars(const xmas::RgbImage& image) {
  const bool wide = int64_t{image.width} * 3 > int64_t{image.height} * 4;
  const int width = wide ? image.width : int(std::lround(image.height * 4.0 / 3.0));
  const int height = wide ? int(std::lround(image.width * 3.0 / 4.0)) : image.height;
  xmas::RgbImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 0)};
  const int left = (width - image.width) / 2, top = (height - image.height) / 2;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * 3; ++x)
      out.rgb[(size_t(top + y) * size_t(width) + size_t(left)) * 3 + size_t(x)] =
          image.rgb[(size_t(y) * size_t(image.width)) * 3 + size_t(x)];
  return out;
}

void BM_FitOnBlack(benchmark::State& state) {
  const xmas::RgbImage image = photo(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(xmas::fitToPageOnBlack(image));
}
BENCHMARK(BM_FitOnBlack)
    ->Args({6000, 2000})
    ->Args({3, 32767})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond);

// Baseline: the same pixels, 4:3 already.
void BM_FitFourByThree(benchmark::State& state) {
  const xmas::RgbImage image = photo(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(xmas::fitToPage(image));
}
BENCHMARK(BM_FitFourByThree)->Args({4000, 3000})->Unit(benchmark::kMillisecond);

// Baseline: the bars made first, then scaled (a 3 x 32767 photo would need a 4.3 GB canvas).
void BM_FitOnBarsMade(benchmark::State& state) {
  const xmas::RgbImage image = photo(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(xmas::fitToPage(onBars(image)));
}
BENCHMARK(BM_FitOnBarsMade)->Args({6000, 2000})->Args({1, 20000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
