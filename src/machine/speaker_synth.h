#pragma once
// The PC speaker as a sound: a band-limited square wave of 1193180 / divisor Hz, gated by the
// speaker connection. Pure computation, no device: the window's audio callback and the headless
// WAV writer both render through it, so the two sound alike sample for sample.
//
//   SpeakerSynth synth;                 // 48 kHz
//   synth.setDivisor(677);              // about 1762 Hz
//   synth.setConnected(true);
//   synth.render(buffer);               // any chunk sizes; the waveform continues exactly
//
// Every edge of the square is a band-limited step (a windowed-sinc kernel, tabulated), so
// harmonics above the audio band do not fold back. The kernel is symmetric, which delays the
// whole output by LATENCY_FRAMES; every change is delayed alike, so note timing is exact.
// A frequency change keeps the phase; connecting and disconnecting fade over fadeFrames() (1 ms),
// and a tone above HIGHEST_AUDIBLE_HZ (divisor 18 is the card's silence) fades out like a
// disconnect.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace xmas {

constexpr int AUDIO_SAMPLE_RATE = 48000;

class SpeakerSynth {
 public:
  static constexpr int KERNEL_HALF_WIDTH = 16;  // frames either side of an edge
  static constexpr int LATENCY_FRAMES = KERNEL_HALF_WIDTH;
  static constexpr uint32_t HIGHEST_AUDIBLE_HZ = 20000;
  static constexpr int16_t AMPLITUDE = 8192;  // the square's level: -12 dBFS

  explicit SpeakerSynth(int sampleRate = AUDIO_SAMPLE_RATE);

  void setDivisor(uint16_t divisor);  // takes effect from the next sample; 0 means 65536
  void setConnected(bool connected);  // fades in or out from the next sample
  void render(std::span<int16_t> out);

  int sampleRate() const { return sampleRate_; }
  int fadeFrames() const { return fadeFrames_; }

 private:
  static constexpr int RING = 2 * KERNEL_HALF_WIDTH;
  static constexpr int PHASES = 256;  // kernel table steps per frame

  bool audible(uint32_t divisor) const;
  void addEdge(float jump, double framesBeforeNow);
  void addEdgesOfFrame();
  float nextFrame();
  size_t renderSteady(std::span<int16_t> out);
  size_t renderQuiet(std::span<int16_t> out);

  int sampleRate_;
  int fadeFrames_;
  // Time is counted in units of 1 / (2 * sampleRate) timer clocks, so that both a frame and
  // half a period of any divisor are whole numbers of units.
  uint64_t unitsPerFrame_;
  uint64_t count_;            // the timer count of the tone sounding (the last audible one)
  uint64_t halfPeriodUnits_;  // of that tone
  uint64_t unitsUntilEdge_;   // from the last rendered frame
  bool connected_ = false;
  bool audible_ = false;  // no tone until a divisor is set
  float level_ = 1.0f;    // the unfiltered square, +1 or -1
  float gain_ = 0.0f;     // the fade, 0..1
  float gainStep_;
  // The band-limited step minus the plain step, at x = j + q / PHASES for j in
  // [-KERNEL_HALF_WIDTH, KERNEL_HALF_WIDTH) and q in 0..PHASES, phase by phase.
  static const std::vector<float>& residualTable();
  const float* residual_;
  // Frames still being formed: the newest frame and the edges' residuals ahead of it.
  std::array<float, RING> ring_{};
  uint64_t frame_ = 0;  // index of the next frame to form
  // Frames formed in a row at gain 0: from RING on, the ring holds nothing but zeros.
  uint64_t quietFrames_ = 0;
};

}  // namespace xmas
