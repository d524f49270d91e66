#pragma once
// The speaker recorded as samples: each change of divisor or connection lands on the frame
// where it happened, and the sound between changes comes from SpeakerSynth.

#include <cstdint>
#include <vector>

#include "platform/speaker_synth.h"

namespace xmas {

class SpeakerRecorder {
 public:
  // A change at an earlier frame than one already rendered lands on the rendered end.
  void setDivisor(uint64_t frame, uint16_t divisor);
  void setConnected(uint64_t frame, bool connected);
  void finish(uint64_t frames);  // the recording is `frames` long

  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  void renderUpTo(uint64_t frame);

  SpeakerSynth synth_{AUDIO_SAMPLE_RATE};
  std::vector<int16_t> samples_;
};

}  // namespace xmas
