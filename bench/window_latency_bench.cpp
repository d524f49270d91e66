// From something to react to until the window shows the change: an idle window sleeping in
// idle() is woken (through the X connection, as input wakes it), the page changes, and the
// next pump presents it. Needs an X display; the goal is one display frame (16.7 ms at 60 Hz).
// The baseline is the same change presented by a window that was not asleep.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "backends/sdl/sdl_platform.h"
#include "display/primitives.h"
#include "display/surface.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
  std::unique_ptr<xmas::Platform> platform;
  std::unique_ptr<xmas::Surface> surface;
  int16_t colour = 1;

  bool open() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    platform = xmas::makeSdlPlatform({.fullscreen = false, .mute = true, .tracePath = {}});
    xmas::MouseRegisters reset{};
    platform->mouseService(reset);
    if (reset.ax != 0xFFFF) return false;
    surface = std::make_unique<xmas::Surface>();
    surface->platform = platform.get();
    xmas::setCardScreen(*surface, 0, 0);
    const auto end = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < end) platform->idle();
    return true;
  }
  void change() {
    colour = static_cast<int16_t>(colour % 15 + 1);
    xmas::fillBox(*surface, 300, 150, 340, 190, colour);
  }
};

void BM_WakeToPresent(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window system");
    return;
  }
  for (auto _ : state) {
    std::atomic<int64_t> sentAt{0};
    std::thread waker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      sentAt = Clock::now().time_since_epoch().count();
      w.platform->wakeCardFlow();
    });
    while (sentAt.load() == 0) w.platform->idle();
    w.change();
    w.platform->pumpEvents();
    const auto shown = Clock::now().time_since_epoch().count();
    waker.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::duration(shown - sentAt)).count());
  }
  w.platform->finishRun(0);
}
BENCHMARK(BM_WakeToPresent)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_BaselinePresentAwake(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window system");
    return;
  }
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const auto start = Clock::now();
    w.change();
    w.platform->pumpEvents();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  w.platform->finishRun(0);
}
BENCHMARK(BM_BaselinePresentAwake)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
