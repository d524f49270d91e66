#include "backends/web/web_speaker.h"

#include <emscripten.h>

#include <algorithm>
#include <span>

#include "backends/web/shared_constants.h"
#include "backends/web/web_page_calls.h"

namespace xmas {

namespace {

constexpr int AUDIO_CHUNK = web_shared::AUDIO_CHUNK_FRAMES;
WebSpeaker* current = nullptr;  // the audio node's calls reach the running card through it

}  // namespace

int audioChunkFrames() {
  return AUDIO_CHUNK;
}

WebSpeaker::WebSpeaker(bool mute)
    : mute_(mute),
      synth_(xmas_web_sample_rate()),
      timing_(xmas_web_sample_rate()),
      samples_(AUDIO_CHUNK),
      audioOut_(AUDIO_CHUNK) {
  current = this;
}

WebSpeaker::~WebSpeaker() {
  end();
}

void WebSpeaker::end() {
  if (ended_) return;
  ended_ = true;
  handler_ = nullptr;
  synth_.setConnected(false);
  if (current == this) current = nullptr;
}

int WebSpeaker::render(int frames) {
  frames = std::clamp(frames, 0, AUDIO_CHUNK);
  cardOwed_ = false;
  std::span<int16_t> rest(samples_.data(), static_cast<size_t>(frames));
  const int done = static_cast<int>(timing_.playWhile(
      rest.size(),
      [this] {
        if (handler_) handler_(context_);
        return !cardOwed_;
      },
      [&rest, this](size_t n) {
        synth_.render(rest.first(n));
        rest = rest.subspan(n);
      }));
  const float gain = mute_ || ended_ ? 0.0f : 1.0f / 32768;
  for (int i = 0; i < done; ++i) audioOut_[i] = samples_[i] * gain;
  return done;
}

}  // namespace xmas

// The audio node's callback: up to `frames` samples of the speaker, running the ticks they pass,
// at xmas_web_audio_out(); silence while no card runs. Answers how many it made.
extern "C" EMSCRIPTEN_KEEPALIVE int xmas_web_render_audio(int frames) {
  if (xmas::current) return xmas::current->render(frames);
  return std::clamp(frames, 0, xmas::AUDIO_CHUNK);
}

extern "C" EMSCRIPTEN_KEEPALIVE const float* xmas_web_audio_out() {
  static const std::vector<float> silence(xmas::AUDIO_CHUNK);
  return xmas::current ? xmas::current->out() : silence.data();
}
