#pragma once
// The speaker recorded as samples: each change of divisor or connection lands on the frame
// where it happened, and the sound between changes comes from SpeakerSynth. The samples are
// not kept: they go to the sink in chunks of at most CHUNK_FRAMES as the card time passes, in
// order and without gaps, so that memory does not grow with the length of the run. The WAV
// file is one sink; anything else fed from the same sound (a video's audio track) is another.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "machine/speaker_synth.h"

namespace xmas {

using SampleSink = std::function<void(std::span<const int16_t> samples)>;

class SpeakerRecorder {
 public:
  static constexpr size_t CHUNK_FRAMES = 4800;  // 0.1 s

  explicit SpeakerRecorder(SampleSink sink) : sink_(std::move(sink)) {}

  // A change at an earlier frame than one already rendered lands on the rendered end.
  void setDivisor(uint64_t frame, uint16_t divisor);
  void setConnected(uint64_t frame, bool connected);
  // Renders and delivers everything before frame.
  void renderUpTo(uint64_t frame);

  uint64_t framesRendered() const { return rendered_; }

 private:
  SpeakerSynth synth_{AUDIO_SAMPLE_RATE};
  SampleSink sink_;
  uint64_t rendered_ = 0;
  std::array<int16_t, CHUNK_FRAMES> chunk_{};
};

}  // namespace xmas
