/*
 * Turns timed speaker changes into samples: each setter first renders up to its frame with the old
 * state, then applies the new one.
 */
#include "platform/headless/speaker_recorder.h"

#include <span>

namespace xmas {

void SpeakerRecorder::renderUpTo(uint64_t frame) {
  if (frame <= samples_.size()) return;
  const size_t from = samples_.size();
  samples_.resize(frame);
  synth_.render(std::span(samples_).subspan(from));
  if (sink_) sink_(std::span<const int16_t>(samples_).subspan(from));
}

void SpeakerRecorder::setDivisor(uint64_t frame, uint16_t divisor) {
  renderUpTo(frame);
  synth_.setDivisor(divisor);
}

void SpeakerRecorder::setConnected(uint64_t frame, bool connected) {
  renderUpTo(frame);
  synth_.setConnected(connected);
}

void SpeakerRecorder::finish(uint64_t frames) {
  renderUpTo(frames);
  // Shortens a recording already rendered past `frames`; renderUpTo() only lengthens it.
  samples_.resize(frames);
}

}  // namespace xmas
