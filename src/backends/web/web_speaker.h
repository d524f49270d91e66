#pragma once
// The speaker for the page's audio node, which asks for it: an AudioWorklet in a secure
// context, a ScriptProcessorNode over plain http (web_bridge.js). The player's ticks run
// sample-exact in that rendering, as in the window's audio callback; a rendering stops at the
// tick that leaves the card its play event, and the napping card is woken to take it before
// the next tick. The music goes on in a hidden tab.

#include <cstdint>
#include <vector>

#include "machine/speaker_synth.h"
#include "machine/tick_timing.h"
#include "platform/platform.h"

namespace xmas {

// The most frames rendered at once: a chunk of the page's audio (shared_constants.json).
int audioChunkFrames();

class WebSpeaker {
 public:
  // Muted: silence to the audio node, while the ticks still run. The audio node's calls reach
  // this speaker until it ends.
  explicit WebSpeaker(bool mute);
  ~WebSpeaker();

  void takeTick(TickHandler handler, void* context) {
    handler_ = handler;
    context_ = context;
  }
  void releaseTick() {
    handler_ = nullptr;
    context_ = nullptr;
  }
  // The tick has left the card its play event: the rendering stops there.
  void wakeCardFlow() { cardOwed_ = true; }
  void setToneDivisor(uint16_t divisor) { synth_.setDivisor(divisor); }
  void connect(bool connected) { synth_.setConnected(connected); }
  uint64_t ticksDone() const { return timing_.ticksDone(); }
  // Silence from now on, and no more ticks.
  void end();

  // Up to `frames` frames of the speaker into out(), running the ticks they pass; fewer when a
  // tick leaves the card its play event (the page wakes the card and asks for the rest).
  int render(int frames);
  const float* out() const { return audioOut_.data(); }

 private:
  bool mute_;
  bool ended_ = false;
  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  bool cardOwed_ = false;
  // At the page's audio rate (48 kHz where the browser grants it), so ticks stay exact.
  SpeakerSynth synth_;
  TickTiming timing_;
  std::vector<int16_t> samples_;
  std::vector<float> audioOut_;
};

}  // namespace xmas
