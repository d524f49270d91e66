/*
 * Brings the synth up to the frame of a change before applying it, so samples before that frame
 * keep the old divisor or connection.
 */
#include "capture/speaker_recorder.h"

#include <algorithm>

namespace xmas {

void SpeakerRecorder::renderUpTo(uint64_t frame) {
  while (rendered_ < frame) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(frame - rendered_, CHUNK_FRAMES));
    const std::span<int16_t> out(chunk_.data(), count);
    synth_.render(out);
    rendered_ += count;
    // The span views chunk_, which the next pass overwrites, so a sink must copy what it keeps.
    if (sink_) sink_(out);
  }
}

void SpeakerRecorder::setDivisor(uint64_t frame, uint16_t divisor) {
  renderUpTo(frame);
  synth_.setDivisor(divisor);
}

void SpeakerRecorder::setConnected(uint64_t frame, bool connected) {
  renderUpTo(frame);
  synth_.setConnected(connected);
}

}  // namespace xmas
