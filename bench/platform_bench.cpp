// The platform's hot paths: the speaker synthesiser against real time, and the page through
// the palette against a plain copy of the same bytes.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/speaker_synth.h"

namespace {

constexpr int FRAMES_PER_10_MS = xmas::AUDIO_SAMPLE_RATE / 100;

// percent_of_realtime: the time taken for 10 ms of sound as a percentage of 10 ms (target at
// most 1). The counter divides the elapsed time by its value.
void setPercentOfRealTime(benchmark::State& state) {
  state.counters["percent_of_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.010 / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SynthesiseTenMilliseconds(benchmark::State& state) {
  xmas::SpeakerSynth synth;
  synth.setConnected(true);
  synth.setDivisor(static_cast<uint16_t>(state.range(0)));
  std::vector<int16_t> out(FRAMES_PER_10_MS);
  for (auto _ : state) {
    synth.render(out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setPercentOfRealTime(state);
}
// 65 Hz, 1762 Hz and 8 kHz (the highest notes), and the card's silence divisor.
BENCHMARK(BM_SynthesiseTenMilliseconds)->Arg(18259)->Arg(677)->Arg(149)->Arg(18);

void BM_CopyTenMillisecondsOfSamples(benchmark::State& state) {
  std::vector<int16_t> in(FRAMES_PER_10_MS, 1), out(FRAMES_PER_10_MS);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setPercentOfRealTime(state);
}
BENCHMARK(BM_CopyTenMillisecondsOfSamples);

struct Page {
  std::vector<std::vector<uint8_t>> planes;
  std::array<uint8_t, 16> palette{};
  xmas::DisplayView view;
  Page() {
    uint32_t seed = 12345;
    for (int p = 0; p < xmas::PLANE_COUNT; ++p) {
      planes.emplace_back(xmas::PLANE_BYTES);
      for (uint8_t& b : planes.back())
        b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
      view.planes[p] = planes.back().data();
    }
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<uint8_t>(i * 4 + 3);
    view.palette = palette.data();
  }
};

void BM_PageToArgb(benchmark::State& state) {
  const Page page;
  std::vector<uint32_t> out(static_cast<size_t>(xmas::PAGE_WIDTH) * xmas::PAGE_HEIGHT);
  for (auto _ : state) {
    xmas::pageToArgb(page.view, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size() * 4));
}
BENCHMARK(BM_PageToArgb);

void BM_PageToRgb(benchmark::State& state) {
  const Page page;
  std::vector<uint8_t> out(static_cast<size_t>(xmas::PAGE_WIDTH) * xmas::PAGE_HEIGHT * 3);
  for (auto _ : state) {
    xmas::pageToRgb(page.view, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_PageToRgb);

// The baseline of pageToArgb: copying the RGBA bytes of one page.
void BM_CopyArgbPage(benchmark::State& state) {
  const size_t bytes = size_t{xmas::PAGE_WIDTH} * xmas::PAGE_HEIGHT * 4;
  std::vector<uint8_t> in(bytes, 7), out(bytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), bytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopyArgbPage);

}  // namespace

BENCHMARK_MAIN();
