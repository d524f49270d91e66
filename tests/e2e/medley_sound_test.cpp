// The medley as it sounds: a headless run's WAV measured with a pitch tracker against the
// entries the player took.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "card_runner.h"

namespace xmas::e2e {
namespace {

// Checks a one-minute headless run against its own tone log. The logged entries must follow each
// other tick for tick, and the pitch measured in the WAV must agree with each logged divisor that
// is long enough to track. The log counts in ticks and the tracker in seconds; TICK_SECONDS, about
// 1.716 ms, joins the two.
constexpr double TICK_SECONDS = 2048.0 / 1193180.0;

struct Entry {
  long tick;
  int counted;
  long ticks;
  long divisor;
};

// Reading stops at the first row that does not parse. A log that cannot be opened gives an empty
// list, which the caller's size assertion catches.
std::vector<Entry> readToneLog(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  std::vector<Entry> entries;
  Entry e{};
  char comma = 0;
  while (in >> e.tick >> comma >> e.counted >> comma >> e.ticks >> comma >> e.divisor)
    entries.push_back(e);
  return entries;
}

struct PitchSample {
  double time;
  double hertz;
};

std::vector<PitchSample> trackPitch(const std::string& wav) {
  std::vector<PitchSample> samples;
  const std::string command = "aubiopitch -p yinfast -i '" + wav + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return samples;
  PitchSample s{};
  while (std::fscanf(pipe, "%lf %lf", &s.time, &s.hertz) == 2) samples.push_back(s);
  pclose(pipe);
  return samples;
}

TEST(Medley, FirstMinuteSoundsThePhraseTableWithoutABreak) {
  if (std::system("command -v aubiopitch >/dev/null 2>&1") != 0) GTEST_SKIP() << "no aubio";
  const CardRun run = runCard("medley", "", 60, {"--wav", "medley.wav", "--tone-log", "tones.csv"});
  ASSERT_EQ(run.status, 0);
  const std::vector<Entry> entries = readToneLog((run.dir / "tones.csv").string());
  ASSERT_GT(entries.size(), 100u);
  // Every entry starts in the tick the previous one ends: the phrases follow without a gap.
  for (std::size_t i = 1; i < entries.size(); ++i)
    ASSERT_EQ(entries[i].tick, entries[i - 1].tick + entries[i - 1].ticks) << "entry " << i;

  const std::vector<PitchSample> pitch = trackPitch((run.dir / "medley.wav").string());
  ASSERT_FALSE(pitch.empty());
  int notes = 0;
  for (const Entry& e : entries) {
    // Divisor 18 would be 1193180 / 18, about 66 kHz, far above hearing.
    if (e.divisor == 18 || e.ticks < 40) continue;  // silence, or too short to track
    const double start = e.tick * TICK_SECONDS;
    const double length = e.ticks * TICK_SECONDS;
    std::vector<double> inside;
    for (const PitchSample& s : pitch) {
      // The middle half keeps clear of neighbouring notes: 40 ticks last 68.7 ms, of which 17.2 to
      // 51.5 ms count.
      if (s.time > start + 0.25 * length && s.time < start + 0.75 * length && s.hertz > 0)
        inside.push_back(s.hertz);
    }
    if (inside.size() < 3) continue;
    // The median lets a few stray readings, such as octave errors, pass without moving the result.
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    const double measured = inside[inside.size() / 2];
    const double expected = 1193180.0 / static_cast<double>(e.divisor);
    EXPECT_NEAR(measured, expected, expected * 0.01) << "note at " << start << " s";
    ++notes;
  }
  // Skipped notes do not fail, so this count keeps the test from passing on almost nothing.
  EXPECT_GT(notes, 80);
}

}  // namespace
}  // namespace xmas::e2e
