// Reading the medley's longest phrase into the queue, and one player tick, each beside a
// memcpy of the bytes the operation moves.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "music/carol_sequence.h"
#include "music/music_interpreter.h"
#include "music/music_queue.h"
#include "support/null_platform.h"

namespace {

// The tick runs only when the benchmark calls it; everything else does nothing.
class QuietPlatform : public xmas::test_support::NullPlatform {
 public:
  void setToneDivisor(uint16_t d) override { benchmark::DoNotOptimize(d); }
};

std::string_view longestPhrase() {
  const auto& s = xmas::PHRASE_TABLE.strings;
  return *std::max_element(s.begin(), s.end(), [](std::string_view a, std::string_view b) {
    return a.size() < b.size();
  });
}

void BM_PlayLongestPhrase(benchmark::State& state) {
  QuietPlatform platform;
  xmas::PlayEvent event;
  xmas::MusicQueue queue(platform, event);
  xmas::MusicState music;
  music.mode = xmas::PlayMode::Background;
  const std::string_view phrase = longestPhrase();
  for (auto _ : state) {
    xmas::playMusic(music, queue, phrase);
    benchmark::DoNotOptimize(queue.countedWaiting.load());
    xmas::stopPlayer(queue);  // empties the queue for the next round
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * phrase.size()));
  state.SetLabel(std::to_string(phrase.size()) + " characters");
}

void BM_MemcpyLongestPhrase(benchmark::State& state) {
  const std::string_view phrase = longestPhrase();
  std::array<char, 256> to{};
  for (auto _ : state) {
    std::memcpy(to.data(), phrase.data(), phrase.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * phrase.size()));
}

// A tick that only counts down the sounding entry: 581 of every 582 ticks of the medley.
void BM_PlayerTickCountdown(benchmark::State& state) {
  QuietPlatform platform;
  xmas::PlayEvent event;
  xmas::MusicQueue queue(platform, event);
  xmas::tryEnqueue(queue, {true, 440, 0xFFFF});
  xmas::playerTick(queue);
  for (auto _ : state) {
    queue.ticksLeft = 0xFFFF;
    xmas::playerTick(queue);
  }
  benchmark::DoNotOptimize(queue.ticksLeft.load());
}

// The most a tick does, taking the next entry, together with the enqueue that refills it.
void BM_EnqueueAndPlayerTickTakingIt(benchmark::State& state) {
  QuietPlatform platform;
  xmas::PlayEvent event;
  event.signallingEnabled = true;
  xmas::MusicQueue queue(platform, event);
  for (int i = 0; i < 20; ++i) xmas::tryEnqueue(queue, {true, 440, 1});  // 1 tick each
  xmas::playerTick(queue);
  for (auto _ : state) {
    xmas::tryEnqueue(queue, {true, 440, 1});
    xmas::playerTick(queue);
  }
  benchmark::DoNotOptimize(event.signalled.load());
}

void BM_MemcpyToneEntry(benchmark::State& state) {
  std::array<uint8_t, xmas::QUEUE_ENTRY_BYTES> from{1, 2, 3, 4, 5}, to{};
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_PlayLongestPhrase);
BENCHMARK(BM_MemcpyLongestPhrase);
BENCHMARK(BM_PlayerTickCountdown);
BENCHMARK(BM_EnqueueAndPlayerTickTakingIt);
BENCHMARK(BM_MemcpyToneEntry);
BENCHMARK_MAIN();
