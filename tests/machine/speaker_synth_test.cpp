// The speaker's sound: pitch, purity, silence, level and seamless chunked rendering.

#include "machine/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <vector>

namespace xmas {
namespace {

constexpr int RATE = AUDIO_SAMPLE_RATE;
constexpr uint16_t A6_DIVISOR = 677;  // 1193180 / 677 = 1762.45 Hz
constexpr double A6_HZ = 1193180.0 / 677.0;
constexpr uint16_t SILENCE_DIVISOR = 18;

std::vector<int16_t> renderTone(uint16_t divisor, int frames, bool connected = true) {
  SpeakerSynth synth;
  synth.setDivisor(divisor);
  synth.setConnected(connected);
  std::vector<int16_t> out(static_cast<size_t>(frames));
  synth.render(out);
  return out;
}

// Skips the fade-in and the kernel's delay.
std::vector<int16_t> held(const std::vector<int16_t>& s) {
  return {s.begin() + RATE / 100, s.end()};
}

int peakOf(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int{s[i]}));
  return peak;
}

// Magnitude spectrum in dB (Blackman-Harris window, sidelobes below -92 dB), bins of
// RATE / size Hz; size is a power of two.
std::vector<double> spectrumDb(const std::vector<int16_t>& s, size_t size) {
  std::vector<std::complex<double>> a(size);
  for (size_t i = 0; i < size; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
    const double w =
        0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    a[i] = w * s[i];
  }
  for (size_t i = 1, j = 0; i < size; ++i) {
    size_t bit = size >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= size; len <<= 1) {
    const auto root = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
    for (size_t i = 0; i < size; i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k, w *= root) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  std::vector<double> db(size / 2);
  for (size_t k = 0; k < db.size(); ++k) db[k] = 20.0 * std::log10(std::abs(a[k]) + 1e-9);
  return db;
}

TEST(SpeakerSynth, HeldToneSoundsAtItsFrequency) {
  struct Case {
    uint16_t divisor;
    double hz;
  };
  for (const Case c : {Case{2711, 440.12}, {A6_DIVISOR, A6_HZ}, {18259, 65.35}}) {
    const auto s = held(renderTone(c.divisor, RATE * 2 + RATE / 100));
    int rising = 0;
    for (size_t i = 1; i < s.size(); ++i) rising += s[i - 1] < 0 && s[i] >= 0;
    EXPECT_NEAR(rising / 2.0, c.hz, 1.0) << c.divisor;
  }
}

// At 1762 Hz the 15th harmonic already lies above the Nyquist frequency, at 8 kHz the 3rd.
TEST(SpeakerSynth, AliasesAreFortyDecibelsBelowTheFundamental) {
  const size_t size = 1 << 16;
  const double binHz = static_cast<double>(RATE) / static_cast<double>(size);
  for (const uint16_t divisor : {A6_DIVISOR, uint16_t{149}}) {
    const double hz = 1193180.0 / divisor;
    const auto db =
        spectrumDb(held(renderTone(divisor, RATE / 100 + static_cast<int>(size))), size);
    const auto fundamentalBin = static_cast<size_t>(std::lround(hz / binHz));
    const double fundamental =
        *std::max_element(db.begin() + fundamentalBin - 3, db.begin() + fundamentalBin + 4);
    // Everything away from the odd harmonics (the window's main lobe is 4 bins wide) is alias.
    double worst = -1e9;
    for (size_t k = 8; k < db.size(); ++k) {
      const double f = static_cast<double>(k) * binHz;
      const double harmonic = std::round((f / hz - 1.0) / 2.0) * 2.0 + 1.0;
      if (std::abs(f - harmonic * hz) < 6 * binHz) continue;
      worst = std::max(worst, db[k]);
    }
    EXPECT_LT(worst - fundamental, -40.0) << divisor;
  }
}

TEST(SpeakerSynth, InaudibleToneAndDisconnectedSpeakerAreSilent) {
  EXPECT_EQ(peakOf(renderTone(SILENCE_DIVISOR, RATE / 10)), 0);
  EXPECT_EQ(peakOf(renderTone(1, RATE / 10)), 0);
  EXPECT_EQ(peakOf(renderTone(A6_DIVISOR, RATE / 10, false)), 0);
}

TEST(SpeakerSynth, SwitchingToTheSilenceDivisorFadesToZero) {
  SpeakerSynth synth;
  synth.setDivisor(A6_DIVISOR);
  synth.setConnected(true);
  std::vector<int16_t> tone(RATE / 10), after(RATE / 10);
  synth.render(tone);
  synth.setDivisor(SILENCE_DIVISOR);
  synth.render(after);
  EXPECT_GT(peakOf(after, 0, SpeakerSynth::LATENCY_FRAMES), 4000);
  EXPECT_EQ(peakOf(after, SpeakerSynth::LATENCY_FRAMES * 2 + synth.fadeFrames()), 0);
}

TEST(SpeakerSynth, HeldToneHasNoDcAndPeaksNearMinusTwelveDbfs) {
  for (const uint16_t divisor : {uint16_t{A6_DIVISOR}, uint16_t{2711}, uint16_t{18259}}) {
    const auto s = held(renderTone(divisor, RATE * 2));
    const double mean = std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
    EXPECT_LT(std::abs(mean), 4.0) << divisor;  // below -78 dBFS
    const double peakDb = 20.0 * std::log10(peakOf(s) / 32768.0);
    EXPECT_GT(peakDb, -13.5) << divisor;
    EXPECT_LT(peakDb, -10.5) << divisor;
  }
}

// A hard switch would put the full level on the first sample; the fade starts low and
// reaches the full level within a few milliseconds, both ways.
TEST(SpeakerSynth, ConnectAndDisconnectFadeWithoutAClick) {
  SpeakerSynth synth;
  synth.setDivisor(A6_DIVISOR);
  std::vector<int16_t> before(1000), on(RATE / 20), off(RATE / 20);
  synth.render(before);
  synth.setConnected(true);
  synth.render(on);
  synth.setConnected(false);
  synth.render(off);
  const int L = SpeakerSynth::LATENCY_FRAMES, fade = synth.fadeFrames();
  EXPECT_EQ(peakOf(before), 0);
  EXPECT_LT(peakOf(on, 0, L + fade / 4), SpeakerSynth::AMPLITUDE * 2 / 5);
  EXPECT_GT(peakOf(on, L + fade), SpeakerSynth::AMPLITUDE * 9 / 10);
  EXPECT_GT(peakOf(off, 0, L), SpeakerSynth::AMPLITUDE * 9 / 10);
  EXPECT_LT(peakOf(off, L + fade * 3 / 4 + 2, L + fade + 2), SpeakerSynth::AMPLITUDE * 2 / 5);
  EXPECT_EQ(peakOf(off, 2 * L + fade), 0);
}

TEST(SpeakerSynth, ChunkedRenderingEqualsOneRender) {
  const std::vector<size_t> chunks = {1, 7, 83, 82, 500, 3, 1024, 4000};
  const std::vector<uint16_t> divisors = {2711, 677, 18, 1355, 65535, 0, 3000, 18};
  auto play = [&](bool chunked) {
    SpeakerSynth synth;
    synth.setConnected(true);
    std::vector<int16_t> all;
    for (size_t i = 0; i < chunks.size(); ++i) {
      synth.setDivisor(divisors[i]);
      std::vector<int16_t> part(chunks[i]);
      if (chunked) {
        for (size_t done = 0; done < part.size(); done += 5)
          synth.render(std::span(part).subspan(done, std::min<size_t>(5, part.size() - done)));
      } else {
        synth.render(part);
      }
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  };
  const auto once = play(false);
  EXPECT_EQ(play(true), once);
  EXPECT_GT(peakOf(once), 4000);
}

// Sound that was listened to and measured, pinned sample for sample: a melody with its gaps,
// held tones long and short, the silence divisor held for seconds, a disconnect in the middle
// of a tone, and every chunk size from one frame up. Any change to how the waveform is formed
// changes these, however it is rendered.
TEST(SpeakerSynth, PinnedSoundsStaySampleForSample) {
  struct Step {
    int frames;
    uint16_t divisor;  // 0 keeps the divisor set before
    bool connected;
  };
  const std::vector<Step> melody = {
      {300, 2711, true}, {9000, 0, true},     {1500, 18, true},   {7000, 3043, true},
      {900, 18, true},   {4000, 677, true},   {40, 149, true},    {3000, 0, true},
      {96000, 18, true}, {5000, 18259, true}, {2000, 0, false},   {7000, 1355, false},
      {6000, 0, true},   {30, 1, true},       {5000, 4560, true}, {20000, 0, false}};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t chunk;
    uint64_t hash;
  };
  const std::vector<Case> cases = {
      {"melody in callbacks of 1024", melody, 1024, 7492112107808928176ull},
      {"melody frame by frame", melody, 1, 7492112107808928176ull},
      {"melody in odd chunks", melody, 83, 7492112107808928176ull},
      {"silence for ten seconds", {{480000, 18, true}}, 1024, 6085363039616375589ull},
      {"65 Hz for ten seconds", {{480000, 18259, true}}, 4096, 3749428701837515557ull},
  };
  for (const Case& c : cases) {
    SpeakerSynth synth;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the samples' bytes
    for (const Step& step : c.steps) {
      if (step.divisor != 0) synth.setDivisor(step.divisor);
      synth.setConnected(step.connected);
      std::vector<int16_t> out(static_cast<size_t>(step.frames));
      for (size_t done = 0; done < out.size(); done += c.chunk)
        synth.render(std::span(out).subspan(done, std::min(c.chunk, out.size() - done)));
      for (const int16_t sample : out) {
        for (const int byte : {sample & 0xFF, (sample >> 8) & 0xFF}) {
          hash ^= static_cast<uint64_t>(byte);
          hash *= 1099511628211ull;
        }
      }
    }
    EXPECT_EQ(hash, c.hash) << c.name;
  }
}

}  // namespace
}  // namespace xmas
