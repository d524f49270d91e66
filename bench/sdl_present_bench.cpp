// The CPU side of presenting a page in a window without a graphics processor: the sharp
// scale of the page to a 1280 x 960 picture, whole and for one snow pass's changes, against a
// plain copy of the whole output's bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/page_pixels.h"
#include "present/sharp_scaler.h"

namespace {

constexpr int OUT_W = 1280;
constexpr int OUT_H = 960;

std::vector<uint32_t> testPage() {
  std::vector<uint32_t> page(xmas::PAGE_WIDTH * xmas::PAGE_HEIGHT);
  uint32_t seed = 12345;
  for (uint32_t& p : page) {
    seed = seed * 1103515245u + 12345u;
    p = xmas::colorValueToArgb(static_cast<uint8_t>((seed >> 16) & 63));
  }
  return page;
}

void BM_SharpScale1280x960(benchmark::State& state) {
  const std::vector<uint32_t> page = testPage();
  std::vector<uint32_t> out(OUT_W * OUT_H);
  xmas::SharpScaler scaler;
  scaler.resize({OUT_W, OUT_H});
  for (auto _ : state) {
    scaler.scale(page.data(), out.data(), OUT_W * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScale1280x960);

// 200 flakes, each a 2 x 2 block erased and one drawn a few rows lower: the changed columns
// of each row, in no order.
std::vector<std::vector<int>> snowColumnsByRow() {
  std::vector<std::vector<int>> columnsByRow(xmas::PAGE_HEIGHT);
  uint32_t seed = 99;
  for (int flake = 0; flake < 200; ++flake) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>(seed >> 8) % 639;
    const int y = 1 + static_cast<int>(seed >> 4) % 343;
    for (const int row : {y - 1, y, y + 4, y + 5}) columnsByRow[row].push_back(x);
  }
  return columnsByRow;
}

// One snow pass's worth of change, as runs of eight-pixel bytes.
xmas::PageChanges snowPass() {
  std::vector<std::vector<int>> columnsByRow = snowColumnsByRow();
  xmas::PageChanges changes;
  for (int y = 0; y < xmas::PAGE_HEIGHT; ++y) {
    std::vector<int>& xs = columnsByRow[y];
    std::sort(xs.begin(), xs.end());
    for (const int x : xs) changes.add(y, {x / 8 * 8, (x + 1) / 8 * 8 + 7});
  }
  return changes;
}

// The output pixels the scaler writes for a snow pass, found as those it makes opaque in a
// transparent picture, as runs within rows.
struct OutputRun {
  size_t at, length;
};
std::vector<OutputRun> snowPassOutputRuns() {
  const std::vector<uint32_t> page = testPage();
  std::vector<uint32_t> probe(OUT_W * OUT_H, 0);
  xmas::SharpScaler scaler;
  scaler.resize({OUT_W, OUT_H});
  scaler.scaleChanged(page.data(), snowPass(), probe.data(), OUT_W * 4);
  std::vector<OutputRun> runs;
  for (size_t i = 0; i < probe.size(); ++i) {
    if ((probe[i] >> 24) == 0) continue;
    if (!runs.empty() && runs.back().at + runs.back().length == i && i % OUT_W != 0) {
      ++runs.back().length;
    } else {
      runs.push_back({i, 1});
    }
  }
  return runs;
}

// A memcpy of those runs, in the same places.
void copyRuns(const std::vector<OutputRun>& runs, const uint32_t* from, uint32_t* out) {
  for (const OutputRun& r : runs) std::memcpy(out + r.at, from + r.at, r.length * sizeof(uint32_t));
}

// Only the snow pass's changes are scaled again.
void BM_SharpScaleSnowPass1280x960(benchmark::State& state) {
  const std::vector<uint32_t> page = testPage();
  std::vector<uint32_t> out(OUT_W * OUT_H);
  xmas::SharpScaler scaler;
  scaler.resize({OUT_W, OUT_H});
  scaler.scale(page.data(), out.data(), OUT_W * 4);
  const xmas::PageChanges changes = snowPass();
  for (auto _ : state) {
    scaler.scaleChanged(page.data(), changes, out.data(), OUT_W * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScaleSnowPass1280x960);

// The baseline of the snow pass: a memcpy of exactly the output pixels the scaler writes.
void BM_BaselineMemcpyOfTheSnowPassOutput(benchmark::State& state) {
  const std::vector<OutputRun> runs = snowPassOutputRuns();
  const std::vector<uint32_t> from(OUT_W * OUT_H, 0xFF123456u);
  std::vector<uint32_t> out(OUT_W * OUT_H);
  for (auto _ : state) {
    copyRuns(runs, from.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  size_t written = 0;
  for (const OutputRun& r : runs) written += r.length;
  state.counters["bytes"] = static_cast<double>(written * sizeof(uint32_t));
  state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_BaselineMemcpyOfTheSnowPassOutput);

// The same with the caches cold, as in a window whose picture the X server reads between
// passes: each iteration scales into another of eight pictures (40 MB in all), and its
// baseline copies the same runs into the same pictures.
constexpr int COLD_PICTURES = 8;

void BM_SharpScaleSnowPassCold1280x960(benchmark::State& state) {
  const std::vector<uint32_t> page = testPage();
  std::vector<std::vector<uint32_t>> outs(COLD_PICTURES, std::vector<uint32_t>(OUT_W * OUT_H));
  xmas::SharpScaler scaler;
  scaler.resize({OUT_W, OUT_H});
  const xmas::PageChanges changes = snowPass();
  size_t next = 0;
  for (auto _ : state) {
    std::vector<uint32_t>& out = outs[next++ % COLD_PICTURES];
    scaler.scaleChanged(page.data(), changes, out.data(), OUT_W * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScaleSnowPassCold1280x960);

void BM_BaselineMemcpyOfTheSnowPassOutputCold(benchmark::State& state) {
  const std::vector<OutputRun> runs = snowPassOutputRuns();
  const std::vector<uint32_t> from(OUT_W * OUT_H, 0xFF123456u);
  std::vector<std::vector<uint32_t>> outs(COLD_PICTURES, std::vector<uint32_t>(OUT_W * OUT_H));
  size_t next = 0;
  for (auto _ : state) {
    std::vector<uint32_t>& out = outs[next++ % COLD_PICTURES];
    copyRuns(runs, from.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineMemcpyOfTheSnowPassOutputCold);

// The window on X scales a pass as blocks: the changed pixels themselves (a flake's two
// pixels in each of its rows), joined into blocks as the window joins them, each scaled into a
// piece of its own. The same flakes as above.
constexpr int BLOCK_SLACK = 16;

std::vector<xmas::PixelRect> snowPassBlocks(const xmas::SharpScaler& scaler,
                                            std::vector<xmas::PixelRect>* reaches) {
  std::vector<std::vector<int>> columnsByRow = snowColumnsByRow();
  xmas::PageChanges changes;
  for (int y = 0; y < xmas::PAGE_HEIGHT; ++y) {
    std::vector<int>& xs = columnsByRow[y];
    std::sort(xs.begin(), xs.end());
    int first = -1, last = -2;
    for (const int x : xs) {
      if (x > last + 1 && first >= 0) {
        changes.add(y, {first, last});
        first = -1;
      }
      if (first < 0) first = x;
      last = std::max(last, x + 1);
    }
    if (first >= 0) changes.add(y, {first, last});
  }
  std::vector<xmas::PixelRect> blocks;
  changes.blocks(BLOCK_SLACK, blocks);
  for (const xmas::PixelRect& b : blocks) reaches->push_back(scaler.blockReach(b));
  return blocks;
}

void scaleBlocks(xmas::SharpScaler& scaler, const uint32_t* page,
                 const std::vector<xmas::PixelRect>& blocks,
                 const std::vector<xmas::PixelRect>& reaches, uint32_t* out) {
  for (size_t i = 0; i < blocks.size(); ++i)
    scaler.scaleBlock(page, blocks[i], reaches[i], out + reaches[i].y * OUT_W + reaches[i].x,
                      OUT_W * 4);
}

// A memcpy of the pieces' rows, in the same places.
void copyPieces(const std::vector<xmas::PixelRect>& reaches, const uint32_t* from, uint32_t* out) {
  for (const xmas::PixelRect& r : reaches)
    for (int y = r.y; y < r.y + r.height; ++y)
      std::memcpy(out + y * OUT_W + r.x, from + y * OUT_W + r.x,
                  static_cast<size_t>(r.width) * sizeof(uint32_t));
}

void blocksBenchmark(benchmark::State& state, bool cold, bool scale) {
  const std::vector<uint32_t> page = testPage();
  const std::vector<uint32_t> from(OUT_W * OUT_H, 0xFF123456u);
  std::vector<std::vector<uint32_t>> outs(cold ? COLD_PICTURES : 1,
                                          std::vector<uint32_t>(OUT_W * OUT_H));
  xmas::SharpScaler scaler;
  scaler.resize({OUT_W, OUT_H});
  std::vector<xmas::PixelRect> reaches;
  const std::vector<xmas::PixelRect> blocks = snowPassBlocks(scaler, &reaches);
  size_t next = 0;
  for (auto _ : state) {
    std::vector<uint32_t>& out = outs[next++ % outs.size()];
    if (scale) {
      scaleBlocks(scaler, page.data(), blocks, reaches, out.data());
    } else {
      copyPieces(reaches, from.data(), out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  int64_t written = 0;
  for (const xmas::PixelRect& r : reaches) written += int64_t{r.width} * r.height;
  state.counters["bytes"] = static_cast<double>(written * 4);
  state.counters["pieces"] = static_cast<double>(blocks.size());
}

void BM_SharpScaleSnowPassBlocks1280x960(benchmark::State& state) {
  blocksBenchmark(state, false, true);
}
BENCHMARK(BM_SharpScaleSnowPassBlocks1280x960);
void BM_BaselineMemcpyOfTheSnowPassBlocks(benchmark::State& state) {
  blocksBenchmark(state, false, false);
}
BENCHMARK(BM_BaselineMemcpyOfTheSnowPassBlocks);
void BM_SharpScaleSnowPassBlocksCold1280x960(benchmark::State& state) {
  blocksBenchmark(state, true, true);
}
BENCHMARK(BM_SharpScaleSnowPassBlocksCold1280x960);
void BM_BaselineMemcpyOfTheSnowPassBlocksCold(benchmark::State& state) {
  blocksBenchmark(state, true, false);
}
BENCHMARK(BM_BaselineMemcpyOfTheSnowPassBlocksCold);

void BM_BaselineMemcpyOfTheOutput(benchmark::State& state) {
  std::vector<uint32_t> from(OUT_W * OUT_H, 0xFF123456u);
  std::vector<uint32_t> out(OUT_W * OUT_H);
  for (auto _ : state) {
    std::memcpy(out.data(), from.data(), out.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineMemcpyOfTheOutput);

}  // namespace

BENCHMARK_MAIN();
