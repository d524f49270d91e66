// The speaker recorded by a headless run: length, pitch, silence, and the same samples as an
// audio device's render loop would produce.

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "headless_fixture.h"
#include "io/wav_file.h"
#include "machine/speaker_synth.h"
#include "machine/tick_timing.h"

namespace xmas::test_support {
namespace {

// What the player would do: a new divisor every 100 ticks, from a short list.
constexpr uint16_t MELODY[] = {677, 2711, 18, 1355, 4560, 18};
uint16_t divisorForTick(uint64_t k) {
  return MELODY[(k / 100) % std::size(MELODY)];
}

struct Player {
  Platform* platform;
  uint64_t ticks = 0;
};

void playMelody(void* context) {
  auto* p = static_cast<Player*>(context);
  ++p->ticks;
  if (p->ticks % 100 == 1) p->platform->setToneDivisor(divisorForTick(p->ticks));
}

void holdTone(void* context) {
  auto* p = static_cast<Player*>(context);
  if (++p->ticks == 1) p->platform->setToneDivisor(677);
}

void holdSilence(void* context) {
  auto* p = static_cast<Player*>(context);
  if (++p->ticks == 1) p->platform->setToneDivisor(18);
}

using Wav = HeadlessTest;

WavSound record(const std::string& path, double until, void (*handler)(void*),
                bool connect = true) {
  HeadlessOptions o;
  o.until = until;
  o.wavPath = path;
  HeadlessPlatform p{o};
  Player player{&p};
  p.takeTick(handler, &player);
  p.connectSpeaker(connect);
  runToEnd(p);
  return readWav16(path);
}

int peakOf(const std::vector<int16_t>& s) {
  int peak = 0;
  for (const int16_t v : s) peak = std::max(peak, std::abs(int{v}));
  return peak;
}

TEST_F(Wav, AHeldToneLastsTheCardTimeAtItsPitch) {
  const WavSound wav = record(file("tone.wav"), 1.5, &holdTone);
  EXPECT_EQ(wav.sampleRate, 48000);
  EXPECT_EQ(wav.channels, 1);
  ASSERT_EQ(wav.samples.size(), 72000u);
  int rising = 0;
  for (size_t i = 24000; i < 72000; ++i) rising += wav.samples[i - 1] < 0 && wav.samples[i] >= 0;
  EXPECT_NEAR(rising, 1193180.0 / 677.0, 2.0);  // one second of 1762.45 Hz
}

TEST_F(Wav, TheSilenceDivisorAndADisconnectedSpeakerAreSilent) {
  EXPECT_EQ(peakOf(record(file("quiet.wav"), 0.5, &holdSilence).samples), 0);
  EXPECT_EQ(peakOf(record(file("off.wav"), 0.5, &holdTone, false).samples), 0);
}

// An audio device renders up to each tick's frame and runs the tick there; the headless run
// must give the very same samples.
TEST_F(Wav, SamplesEqualTheRenderLoopOfAnAudioDevice) {
  const WavSound wav = record(file("melody.wav"), 2.0, &playMelody);
  SpeakerSynth synth;
  TickTiming timing(AUDIO_SAMPLE_RATE);
  synth.setConnected(true);
  std::vector<int16_t> expected(96000);
  std::span<int16_t> out(expected);
  while (!out.empty()) {
    if (timing.framesUntilNextTick() == 0) {
      const uint64_t k = timing.ticksDone() + 1;
      if (k % 100 == 1) synth.setDivisor(divisorForTick(k));
      timing.tickRan();
      continue;
    }
    const size_t n = std::min<size_t>(out.size(), timing.framesUntilNextTick());
    synth.render(out.first(n));
    timing.advance(static_cast<uint32_t>(n));
    out = out.subspan(n);
  }
  ASSERT_EQ(wav.samples.size(), expected.size());
  EXPECT_TRUE(wav.samples == expected);
  EXPECT_GT(peakOf(wav.samples), 4000);
}

}  // namespace
}  // namespace xmas::test_support
