// The tick goes on when the sound device goes away, and the sound comes back with a new one.

#include "backends/sdl/tick_source.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace xmas {
namespace {

// Ticks counted over `span`; 1193180 / 2048 = 582.6 a second, so about 291 in half a second.
uint64_t ticksOver(std::atomic<uint64_t>& ticks, std::chrono::milliseconds span) {
  const uint64_t before = ticks.load();
  std::this_thread::sleep_for(span);
  return ticks.load() - before;
}

TEST(TickSource, TheTickGoesOnWithoutTheDeviceAndTheDeviceComesBack) {
  // SDL's file-writing driver at real time is a device that is always there.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  std::atomic<uint64_t> ticks{0};
  TickSource source(true);
  source.take([](void* count) { ++*static_cast<std::atomic<uint64_t>*>(count); }, &ticks);
  ASSERT_TRUE(source.hasDevice()) << SDL_GetError();
  ticksOver(ticks, std::chrono::milliseconds(200));  // the device's start-up
  EXPECT_GT(ticksOver(ticks, std::chrono::milliseconds(500)), 150u);

  source.deviceRemoved(source.device() + 1);  // not ours: nothing changes
  EXPECT_TRUE(source.hasDevice());
  source.deviceRemoved(source.device());
  EXPECT_FALSE(source.hasDevice());
  EXPECT_TRUE(source.started());
  EXPECT_GT(ticksOver(ticks, std::chrono::milliseconds(500)), 150u);

  source.deviceAdded();
  EXPECT_TRUE(source.hasDevice());
  ticksOver(ticks, std::chrono::milliseconds(200));
  EXPECT_GT(ticksOver(ticks, std::chrono::milliseconds(500)), 150u);
  source.stop();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
}  // namespace xmas
