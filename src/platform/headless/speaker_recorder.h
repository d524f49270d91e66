#pragma once
// The speaker recorded as samples: each change of divisor or connection lands on the frame
// where it happened, and the sound between changes comes from SpeakerSynth.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/speaker_synth.h"

namespace xmas {

class SpeakerRecorder {
 public:
  // A change at an earlier frame than one already rendered lands on the rendered end.
  void setDivisor(uint64_t frame, uint16_t divisor);
  void setConnected(uint64_t frame, bool connected);
  void finish(uint64_t frames);  // the recording is `frames` long
  // Renders what is known up to `frame`; a later change must not land before it.
  void renderThrough(uint64_t frame) { renderUpTo(frame); }
  // Also hands every newly rendered stretch of samples to `sink`.
  void setSink(std::function<void(std::span<const int16_t>)> sink) { sink_ = std::move(sink); }

  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  void renderUpTo(uint64_t frame);

  SpeakerSynth synth_{AUDIO_SAMPLE_RATE};
  std::vector<int16_t> samples_;
  std::function<void(std::span<const int16_t>)> sink_;
};

}  // namespace xmas
