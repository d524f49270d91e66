#include "machine/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/machine_shape.h"

namespace xmas {

namespace {

// The kernel's cutoff as a fraction of the sample rate: 20.5 kHz at 48 kHz. The Kaiser
// window's transition band then ends just below the Nyquist frequency, where aliases would
// start to fold into the audio band.
constexpr double CUTOFF = 20500.0 / 48000.0;
constexpr double KAISER_BETA = 7.0;
constexpr int INTEGRATION_STEPS = 8;  // per table step, for the running integral of the kernel

double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

double kernel(double x, double halfWidth) {
  const double r = x / halfWidth;
  if (r <= -1.0 || r >= 1.0) return 0.0;
  const double t = 2.0 * CUTOFF * x;
  const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
  return 2.0 * CUTOFF * sinc * besselI0(KAISER_BETA * std::sqrt(1.0 - r * r)) /
         besselI0(KAISER_BETA);
}

}  // namespace

// The band-limited step is the running integral of the kernel, normalised to end at exactly 1
// so that no edge leaves a trace of DC behind. It depends on no rate, so it is made once.
const std::vector<float>& SpeakerSynth::residualTable() {
  static const std::vector<float> table = [] {
    const int W = KERNEL_HALF_WIDTH;
    const int fine = 2 * W * PHASES * INTEGRATION_STEPS;
    const double dx = 1.0 / (PHASES * INTEGRATION_STEPS);
    std::vector<double> step(fine + 1, 0.0);
    for (int i = 1; i <= fine; ++i) {
      const double x0 = -W + (i - 1) * dx, x1 = x0 + dx;
      step[i] = step[i - 1] + 0.5 * dx * (kernel(x0, W) + kernel(x1, W));
    }
    const double total = step[fine];
    // Stored phase by phase: an edge reads two neighbouring phases of every frame, which are
    // then a few cache lines, not one line per frame, in an audio callback woken cold.
    std::vector<float> residual(static_cast<size_t>(2 * W) * (PHASES + 1));
    for (int j = -W; j < W; ++j) {
      for (int q = 0; q <= PHASES; ++q) {
        const int i = ((j + W) * PHASES + q) * INTEGRATION_STEPS;
        // Each frame interpolates within [j, j + 1), so its last phase is the limit from the left.
        const double plain = j >= 0 ? 1.0 : 0.0;
        residual[static_cast<size_t>(q * 2 * W + (j + W))] =
            static_cast<float>(step[i] / total - plain);
      }
    }
    return residual;
  }();
  return table;
}

SpeakerSynth::SpeakerSynth(int sampleRate)
    : sampleRate_(sampleRate),
      fadeFrames_(std::max(1, sampleRate / 1000)),
      unitsPerFrame_(2 * uint64_t{TIMER_CLOCK_HZ}),
      count_(65536),
      halfPeriodUnits_(count_ * static_cast<uint64_t>(sampleRate)),
      unitsUntilEdge_(halfPeriodUnits_),
      gainStep_(1.0f / static_cast<float>(fadeFrames_)),
      residual_(residualTable().data()) {}

bool SpeakerSynth::audible(uint32_t divisor) const {
  const uint64_t highest =
      std::min<uint64_t>(HIGHEST_AUDIBLE_HZ, static_cast<uint64_t>(sampleRate_) * 2 / 5);
  return uint64_t{divisor} * highest >= TIMER_CLOCK_HZ;
}

void SpeakerSynth::setDivisor(uint16_t divisor) {
  const uint32_t count = divisor == 0 ? 65536u : divisor;  // the timer counts 0 as 65536
  audible_ = audible(count);
  if (!audible_) return;  // the last audible tone fades out at its own pitch
  // Keep the phase: the part of the half period still to run scales to the new length.
  // Half periods are count x sampleRate units, so the ratio of the counts scales it exactly
  // and without overflow.
  unitsUntilEdge_ = std::max<uint64_t>(1, unitsUntilEdge_ * count / count_);
  count_ = count;
  halfPeriodUnits_ = uint64_t{count} * static_cast<uint64_t>(sampleRate_);
}

void SpeakerSynth::setConnected(bool connected) {
  connected_ = connected;
}

// An edge `framesBeforeNow` (0 <= it < 1) before the frame being formed: its residual reaches
// KERNEL_HALF_WIDTH frames back, which have not been output yet, and as far ahead. Those 2W
// frames are the whole ring, taken from its slot for W frames back, in two straight runs.
void SpeakerSynth::addEdge(float jump, double framesBeforeNow) {
  const int W = KERNEL_HALF_WIDTH;
  const double position = framesBeforeNow * PHASES;
  const int q = std::min(PHASES - 1, static_cast<int>(position));
  const float t = static_cast<float>(position - q);
  const float* at = &residual_[static_cast<size_t>(q * 2 * W)];
  const float* next = at + 2 * W;
  float* ring = ring_.data();
  const size_t base = static_cast<size_t>((frame_ + RING - W) % RING);
  const size_t tail = RING - base;
  for (size_t k = 0; k < tail; ++k) ring[base + k] += jump * (at[k] + t * (next[k] - at[k]));
  for (size_t k = tail; k < RING; ++k) ring[k - tail] += jump * (at[k] + t * (next[k] - at[k]));
}

// Edges since the previous frame, up to and including this frame's instant. At gain 0 an edge
// adds nothing but zeros, so only the square's level and the time to the next edge move on.
void SpeakerSynth::addEdgesOfFrame() {
  while (unitsUntilEdge_ <= unitsPerFrame_) {
    if (gain_ != 0.0f) {
      const double before = static_cast<double>(unitsPerFrame_ - unitsUntilEdge_) /
                            static_cast<double>(unitsPerFrame_);
      addEdge(-2.0f * level_ * gain_, before);
    }
    level_ = -level_;
    unitsUntilEdge_ += halfPeriodUnits_;
  }
  unitsUntilEdge_ -= unitsPerFrame_;
}

float SpeakerSynth::nextFrame() {
  const float target = connected_ && audible_ ? 1.0f : 0.0f;
  if (gain_ < target) gain_ = std::min(target, gain_ + gainStep_);
  if (gain_ > target) gain_ = std::max(target, gain_ - gainStep_);

  addEdgesOfFrame();
  float& now = ring_[frame_ % RING];
  now += gain_ * level_;
  float& done = ring_[(frame_ + RING - KERNEL_HALF_WIDTH) % RING];
  const float out = done;
  done = 0.0f;
  ++frame_;
  quietFrames_ = gain_ == 0.0f ? quietFrames_ + 1 : 0;
  return out;
}

namespace {

// lrint's rounding (to nearest, ties to even) of a frame scaled to the 16-bit range, without
// a call into the maths library per sample: adding 1.5 x 2^23 leaves no bits below the units,
// and taking it off again is exact.
int16_t toSample(float frame) {
  const float v = std::clamp(frame * SpeakerSynth::AMPLITUDE, -32768.0f, 32767.0f);
  constexpr float ROUNDER = 12582912.0f;
  return static_cast<int16_t>(static_cast<int32_t>((v + ROUNDER) - ROUNDER));
}

}  // namespace

// A held tone between two edges changes nothing but the level added to each frame, so those
// frames skip the fade and the edge test; the frame with an edge goes the whole way.
size_t SpeakerSynth::renderSteady(std::span<int16_t> out) {
  size_t i = 0;
  while (i < out.size()) {
    const uint64_t edgeless = (unitsUntilEdge_ - 1) / unitsPerFrame_;
    const size_t run = static_cast<size_t>(std::min<uint64_t>(out.size() - i, edgeless));
    const float add = gain_ * level_;
    uint64_t f = frame_;
    for (size_t k = 0; k < run; ++k, ++f) {
      ring_[f % RING] += add;
      float& done = ring_[(f + RING - KERNEL_HALF_WIDTH) % RING];
      out[i + k] = toSample(done);
      done = 0.0f;
    }
    frame_ = f;
    unitsUntilEdge_ -= run * unitsPerFrame_;
    i += run;
    if (i < out.size()) out[i++] = toSample(nextFrame());
  }
  return out.size();
}

// Silence whose ring has run out: zeros, and the silent square's edges counted, not formed,
// so that a tone coming back starts in the phase the frame-by-frame way gives it.
size_t SpeakerSynth::renderQuiet(std::span<int16_t> out) {
  std::fill(out.begin(), out.end(), int16_t{0});
  const uint64_t units = out.size() * unitsPerFrame_;
  if (unitsUntilEdge_ <= units) {
    const uint64_t edges = (units - unitsUntilEdge_) / halfPeriodUnits_ + 1;
    if (edges % 2 != 0) level_ = -level_;
    unitsUntilEdge_ += edges * halfPeriodUnits_;
  }
  unitsUntilEdge_ -= units;
  frame_ += out.size();
  quietFrames_ += out.size();
  return out.size();
}

void SpeakerSynth::render(std::span<int16_t> out) {
  const float target = connected_ && audible_ ? 1.0f : 0.0f;
  while (!out.empty()) {
    size_t done = 1;
    if (gain_ != target || (gain_ == 0.0f && quietFrames_ < RING)) {
      out[0] = toSample(nextFrame());  // fading, or a silence's first frames emptying the ring
    } else if (gain_ == 0.0f) {
      done = renderQuiet(out);
    } else {
      done = renderSteady(out);
    }
    out = out.subspan(done);
  }
}

}  // namespace xmas
