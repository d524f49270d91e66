#pragma once
// The player's tick and the speaker in a window. The audio callback is the timer: it renders
// the speaker up to each tick's frame and runs the handler there, so ticks are sample-exact.
// Without a sound device a thread ticks at the same average rate, silently.
//
// One recursive mutex guards the handler, the synthesiser and everything the handler shares:
// the callback (or the thread) holds it while it renders and ticks; the card flow holds it
// between holdTick and letTickRun. Being recursive, a handler may hold, let run and release
// the tick itself.

#include <SDL_audio.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

#include "machine/speaker_synth.h"
#include "machine/tick_timing.h"
#include "platform/platform.h"

namespace xmas {

class TickSource {
 public:
  static constexpr int AUDIO_FRAMES = 1024;  // per callback, about 21.3 ms

  explicit TickSource(bool mute) : mute_(mute) {}
  ~TickSource() { stop(); }
  TickSource(const TickSource&) = delete;
  TickSource& operator=(const TickSource&) = delete;

  // The first take opens the sound device (or starts the thread); it stays until stop().
  void take(TickHandler handler, void* context);
  void release();
  void hold() { mutex_.lock(); }
  void letRun() { mutex_.unlock(); }
  void setDivisor(uint16_t divisor);
  void connect(bool connected);
  // Ticks end, the speaker falls silent, the device closes. Idempotent.
  void stop();
  // A sound device was unplugged: if it was ours, the ticks go on on the timer thread,
  // silently, with one line on stderr.
  void deviceRemoved(SDL_AudioDeviceID which);
  // A sound device came: after a loss, the default device is opened again and the sound comes
  // back.
  void deviceAdded();

  bool started() const { return device_ != 0 || timer_.joinable(); }
  bool hasDevice() const { return device_ != 0; }
  SDL_AudioDeviceID device() const { return device_; }

 private:
  void start();
  bool openDevice();
  static void SDLCALL audioCallback(void* self, Uint8* stream, int bytes);
  void render(std::span<int16_t> out);
  void runTimer();
  void startTimer();
  void stopTimer();

  const bool mute_;
  std::recursive_mutex mutex_;
  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  SpeakerSynth synth_{AUDIO_SAMPLE_RATE};
  TickTiming timing_{AUDIO_SAMPLE_RATE};
  bool audioInitialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::thread timer_;
  std::condition_variable_any wake_;
  bool stopping_ = false;
  bool timerWanted_ = false;
  bool deviceLost_ = false;
};

}  // namespace xmas
