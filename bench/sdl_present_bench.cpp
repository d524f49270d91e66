// The CPU side of presenting a page in a window without a graphics processor: the sharp
// scale of the page to a 1280 x 960 picture, whole and for one snow pass's changes, against a
// plain copy of the whole output's bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/page_damage.h"
#include "machine/page_pixels.h"
#include "present/change_finder.h"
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

// The window scales a pass as blocks (on X into its ring, elsewhere into SDL's surface): the
// changed pixels themselves (a flake's two pixels in each of its rows), joined into blocks as
// the window joins them, each scaled into a piece of its own. The same flakes as above.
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

// A whole snow pass of the window on X, on the CPU's side: the changes taken from the planes
// and their damage record, made into blocks, each block scaled into the next free place of a
// ring as the window's pieces are, at 1280 x 960. The flakes fall three rows a pass, as the
// card's do. Cold: between passes (not timed) the caches are filled with other memory, as
// the 33 ms between the card's passes do; its baseline is a memcpy of the same pieces' bytes
// after the same filling.
class SnowPasses {
 public:
  static constexpr int FLAKES = 200;
  static constexpr int RING_WIDTH = 512;
  static constexpr int RING_ROWS = 1024;
  static constexpr size_t BLOCKS_AHEAD = 4;  // as the window asks ahead for the page's memory

  SnowPasses() : ring_(size_t{RING_WIDTH} * RING_ROWS) {
    uint32_t seed = 4242;
    for (auto& plane : planes_) {
      plane.resize(xmas::PLANE_USED_BYTES);
      for (uint8_t& b : plane) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
      }
    }
    for (int i = 0; i < 16; ++i) palette_[i] = static_cast<uint8_t>(i * 4 + 3);
    for (Flake& f : flakes_) {
      seed = seed * 1103515245u + 12345u;
      f.x = static_cast<int>(seed >> 8) % (xmas::PAGE_WIDTH - 2);
      f.y = static_cast<int>(seed >> 4) % (xmas::PAGE_HEIGHT - 2);
    }
    for (int p = 0; p < xmas::PLANE_COUNT; ++p) view_.planes[p] = planes_[p].data();
    view_.palette = palette_;
    view_.damage = &damage_;
    scaler_.resize({OUT_W, OUT_H});
    finder_.take(view_);
  }

  // The flakes erased, moved down and drawn again, into the planes and their damage record.
  void fall() {
    for (Flake& f : flakes_) {
      paint(f, 0);
      f.y = (f.y + 3) % (xmas::PAGE_HEIGHT - 2);
      paint(f, 15);
    }
  }

  // What the window does with one pass; the bytes its pieces hold.
  int64_t present() {
    finder_.take(view_).blocks(BLOCK_SLACK, blocks_);
    int64_t bytes = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (i + BLOCKS_AHEAD < blocks_.size())
        xmas::SharpScaler::prefetchBlock(finder_.argb(), blocks_[i + BLOCKS_AHEAD]);
      const xmas::PixelRect& b = blocks_[i];
      const xmas::PixelRect r = scaler_.blockReach(b);
      scaler_.scaleBlock(finder_.argb(), b, r, place(r), r.width * 4);
      bytes += int64_t{r.width} * r.height * 4;
    }
    return bytes;
  }

  // The same pieces' bytes copied from a picture into the ring, without taking or scaling.
  void copyPieces(const uint32_t* picture) {
    for (const xmas::PixelRect& r : reaches_) {
      uint32_t* at = place(r);
      for (int y = 0; y < r.height; ++y)
        std::memcpy(at + y * r.width, picture + (r.y + y) * OUT_W + r.x,
                    static_cast<size_t>(r.width) * sizeof(uint32_t));
    }
  }
  // The pieces of the pass just presented, for copyPieces.
  void keepReaches() {
    reaches_.clear();
    for (const xmas::PixelRect& b : blocks_) reaches_.push_back(scaler_.blockReach(b));
  }
  size_t pieces() const { return blocks_.size(); }

 private:
  struct Flake {
    int x = 0, y = 0;
  };
  void paint(const Flake& f, int colour) {
    for (int y = f.y; y < f.y + 2; ++y)
      for (int x = f.x; x < f.x + 2; ++x) {
        const size_t at = static_cast<size_t>(y) * xmas::PLANE_STRIDE + static_cast<size_t>(x / 8);
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        for (int p = 0; p < xmas::PLANE_COUNT; ++p)
          planes_[p][at] = static_cast<uint8_t>(((colour >> p) & 1) ? planes_[p][at] | bit
                                                                    : planes_[p][at] & ~bit);
        damage_.markByte(y, x / 8);
      }
  }
  // One piece after the other in the ring, each as wide as it is, as the window packs them.
  uint32_t* place(const xmas::PixelRect& r) {
    const size_t pixels = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
    if (free_ + pixels > ring_.size()) free_ = 0;
    uint32_t* at = ring_.data() + free_;
    free_ += pixels;
    return at;
  }

  std::array<std::vector<uint8_t>, xmas::PLANE_COUNT> planes_;
  uint8_t palette_[16] = {};
  xmas::PageDamage damage_;
  xmas::DisplayView view_;
  xmas::ChangeFinder finder_{xmas::RunUnit::Pixels};
  xmas::SharpScaler scaler_;
  std::array<Flake, FLAKES> flakes_;
  std::vector<xmas::PixelRect> blocks_;
  std::vector<xmas::PixelRect> reaches_;
  std::vector<uint32_t> ring_;
  size_t free_ = 0;
};

// Memory the size of this machine's caches and more, written between passes.
void fillCaches(std::vector<uint8_t>& other) {
  for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<uint8_t>(other[i] + 1);
  benchmark::ClobberMemory();
}

void snowPassesBenchmark(benchmark::State& state, bool cold, bool present) {
  SnowPasses passes;
  std::vector<uint8_t> other(cold ? size_t{64} << 20 : 0);
  const std::vector<uint32_t> picture(OUT_W * OUT_H, 0xFF123456u);
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    passes.fall();
    if (!present) {
      passes.present();
      passes.keepReaches();
    }
    if (cold) fillCaches(other);
    state.ResumeTiming();
    if (present) {
      bytes = passes.present();
    } else {
      passes.copyPieces(picture.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["pieces"] = static_cast<double>(passes.pieces());
}

void BM_WindowSnowPassOnX(benchmark::State& state) {
  snowPassesBenchmark(state, false, true);
}
BENCHMARK(BM_WindowSnowPassOnX);
void BM_WindowSnowPassOnXCold(benchmark::State& state) {
  snowPassesBenchmark(state, true, true);
}
BENCHMARK(BM_WindowSnowPassOnXCold);
void BM_BaselineMemcpyOfTheSnowPassPiecesCold(benchmark::State& state) {
  snowPassesBenchmark(state, true, false);
}
BENCHMARK(BM_BaselineMemcpyOfTheSnowPassPiecesCold);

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
