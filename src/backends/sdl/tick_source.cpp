#include "backends/sdl/tick_source.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace xmas {

namespace {

using Clock = std::chrono::steady_clock;

// Tick k's instant from the start of the schedule, k * 2048 / 1193180 s, exact to the
// nanosecond and without overflow for any k a run can reach.
Clock::duration tickOffset(uint64_t k) {
  constexpr uint64_t NANOS_PER_TICK_NUMERATOR = uint64_t{PLAYER_TICK_DIVISOR} * 1000000000;
  const uint64_t whole = k / TIMER_CLOCK_HZ;
  const uint64_t part = k % TIMER_CLOCK_HZ;
  const uint64_t nanos =
      whole * NANOS_PER_TICK_NUMERATOR + part * NANOS_PER_TICK_NUMERATOR / TIMER_CLOCK_HZ;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

// A schedule this far behind (the machine was suspended) starts afresh instead of racing.
constexpr auto GIVE_UP_CATCHING_UP = std::chrono::seconds(1);

}  // namespace

void TickSource::take(TickHandler handler, void* context) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  if (!started()) start();
  handler_ = handler;
  context_ = context;
  wake_.notify_all();
}

void TickSource::release() {
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
  context_ = nullptr;
}

void TickSource::setDivisor(uint16_t divisor) {
  std::lock_guard lock(mutex_);
  synth_.setDivisor(divisor);
}

void TickSource::connect(bool connected) {
  std::lock_guard lock(mutex_);
  synth_.setConnected(connected);
}

// Called with the mutex held. A device opens paused, so its callback cannot be waiting for the
// mutex while it is unpaused here.
void TickSource::start() {
  if (openDevice()) {
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  std::fputs("xmascard: no sound device; the music plays silently\n", stderr);
  startTimer();
}

void TickSource::startTimer() {
  timerWanted_ = true;
  timer_ = std::thread(&TickSource::runTimer, this);
}

// Called without the mutex held: the thread needs it to end.
void TickSource::stopTimer() {
  {
    std::lock_guard lock(mutex_);
    timerWanted_ = false;
  }
  wake_.notify_all();
  if (timer_.joinable()) timer_.join();
}

void TickSource::deviceRemoved(SDL_AudioDeviceID which) {
  if (device_ == 0 || which != device_) return;
  std::fputs("xmascard: the sound device went away; the music goes on silently\n", stderr);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  deviceLost_ = true;
  startTimer();
}

void TickSource::deviceAdded() {
  if (!deviceLost_ || device_ != 0) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !openDevice()) return;
  }
  stopTimer();
  deviceLost_ = false;
  std::fputs("xmascard: a sound device came; the music is heard again\n", stderr);
  SDL_PauseAudioDevice(device_, 0);
}

bool TickSource::openDevice() {
  if (!audioInitialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioInitialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = AUDIO_SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = AUDIO_FRAMES;
  want.callback = &TickSource::audioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants, so the callback always
  // renders 48 kHz mono 16-bit and the tick count stays exact.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return device_ != 0;
}

void SDLCALL TickSource::audioCallback(void* self, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  static_cast<TickSource*>(self)->render(
      std::span<int16_t>(out, static_cast<size_t>(bytes) / sizeof(int16_t)));
}

void TickSource::render(std::span<int16_t> out) {
  std::lock_guard lock(mutex_);
  timing_.play(
      out.size(),
      [this] {
        if (handler_) handler_(context_);
      },
      [this, &out](size_t n) {
        if (mute_) {
          std::fill_n(out.begin(), n, int16_t{0});
        } else {
          synth_.render(out.first(n));
        }
        out = out.subspan(n);
      });
}

// The ticks without a device: absolute deadlines from the moment the tick is taken, so the
// average rate is exact however late each wake-up is.
void TickSource::runTimer() {
  std::unique_lock lock(mutex_);
  Clock::time_point epoch;
  uint64_t k = 0;
  bool scheduled = false;
  while (!stopping_ && timerWanted_) {
    if (!handler_) {
      scheduled = false;
      wake_.wait(lock);
      continue;
    }
    if (!scheduled) {
      scheduled = true;
      epoch = Clock::now();
      k = 0;
    }
    const Clock::time_point deadline = epoch + tickOffset(++k);
    lock.unlock();
    std::this_thread::sleep_until(deadline);
    lock.lock();
    if (stopping_ || !timerWanted_) break;
    if (Clock::now() - deadline > GIVE_UP_CATCHING_UP) scheduled = false;
    if (handler_) handler_(context_);
  }
}

void TickSource::stop() {
  {
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
    context_ = nullptr;
    synth_.setConnected(false);
    stopping_ = true;
  }
  wake_.notify_all();
  // Closing waits for a running callback, which needs the mutex: it is free here.
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (timer_.joinable()) timer_.join();
  if (audioInitialised_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInitialised_ = false;
  }
}

}  // namespace xmas
