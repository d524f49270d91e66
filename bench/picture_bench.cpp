// Loading the default picture, against copying the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "picture/picture_loader.h"
#include "support/null_platform.h"

namespace {

// The first benchmark loads by path, so its time includes whatever reading the file costs. The
// second hands over bytes read once before its loop, which leaves file access out, and the third
// only copies those bytes. All three multiply iterations by the file's size, so their
// bytes-per-second rates compare directly.
const std::string PICTURE = std::string(XMAS_BINARY_DIR) + "/xmas.ddr";

// A file that cannot be opened gives an empty string rather than an error, and the reported rates
// then count zero bytes.
std::string pictureBytes() {
  std::ifstream in(PICTURE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_LoadPictureFile(benchmark::State& state) {
  auto surface = std::make_unique<xmas::Surface>();
  xmas::setCardScreen(*surface, 1, 0);
  xmas::test_support::NullPlatform platform;  // reads the file as the native hosts do
  surface->platform = &platform;
  // Read only for its size, ahead of the loop so that this extra read is not timed.
  const int64_t bytes = static_cast<int64_t>(pictureBytes().size());
  for (auto _ : state) xmas::loadPicture(*surface, PICTURE);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LoadPictureFile)->Unit(benchmark::kMillisecond);

void BM_LoadPictureBytes(benchmark::State& state) {
  auto surface = std::make_unique<xmas::Surface>();
  xmas::setCardScreen(*surface, 1, 0);
  const std::string bytes = pictureBytes();
  for (auto _ : state) xmas::loadPictureBytes(*surface, bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadPictureBytes)->Unit(benchmark::kMillisecond);

// Baseline: copying the file's bytes.
void BM_MemcpyPictureBytes(benchmark::State& state) {
  const std::string bytes = pictureBytes();
  std::string copy(bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyPictureBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
