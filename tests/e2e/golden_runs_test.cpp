// Golden runs: three headless scripts (20 s untouched; the menu, STOP MUSIC and later RESUME
// MUSIC, the music silent between; the menu and EXIT PROGRAM) whose trace, tone log and WAV are
// pinned by their SHA-256. Every cardStep, cardPump and cardIdle of the card flow is a point where
// the next phrase may be queued and the clock moves on, so a step moved across a wait (in the
// button press or the menu loop, say) or an idle reordered shifts these files, and this test says
// so.
//
// A change that means to alter the card's cadence updates the table: the failure prints the
// new digests (check the run's files under e2e-runs/golden-* first, by ear and by eye).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "card_runner.h"

namespace xmas::e2e {
namespace {

struct GoldenRun {
  const char* name;
  const char* script;
  double until;
  const char* trace;  // SHA-256 of trace.txt
  const char* tones;  // of tones.csv
  const char* wav;    // of speaker.wav
};

// The second phrase falls due at 6.586 s: in the menu loop in the second run, in the button
// press in the third (held from 6.4 s to 7 s, past its first 0.15 s), so that a step or idle
// taken out of either loop moves it.
const GoldenRun GOLDEN_RUNS[] = {
    {"untouched", "", 20, "804373dbc2714fe83782f6f888ad099884365b60f8741784b3c95183770f0423",
     "f39e6b4c9c40deecb909bba391ac8036c995adc0aeec815a67c9282e3655fd20",
     "8dfd9fd9f4d6e1f61e1dba03f223518ed44b17267929eca01341df63e71f2a3a"},
    {"stop-resume", "6.3 move 100 100\n7.0 click 300 114\n14.5 move 200 200\n15.0 click 300 144\n",
     20, "c3d5ccebe180438f6e2a89c3f1e6e184cfd90f28de75f22cf6917692f5a88b66",
     "6f9b444e5f8c62b0591ed2ba9a01ea30880e4bc4c41c2c27dd8ab7ab721eaf84",
     "8997e868145b9258899b14535b06d7a65e52f6bcfaf8e375e4b542de37b1835d"},
    {"exit", "6.3 move 100 100\n6.35 move 300 174\n6.4 down left\n7.0 up left\n", 20,
     "9a7f58544c1f19bda15d58045c83fd8e69d01fafe6548bb686f2328b92aa7978",
     "56ddd0251d34dbb31b0c32bb02933a7c42307521e0b00459a825a7db9e43da5e",
     "90ce114577ae31e97f7fcc729bc6ad806143c26f7e77b03aba85dfed6ca1b78c"},
};

std::string sha256(const std::filesystem::path& file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return "";
  char digest[65] = {};
  const size_t got = std::fread(digest, 1, 64, out);
  pclose(out);
  return got == 64 ? std::string(digest, 64) : "";
}

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, TraceToneLogAndSoundAreTheStoredOnes) {
  const GoldenRun& g = GetParam();
  const CardRun run = runCard(std::string("golden-") + g.name, g.script, g.until,
                              {"--wav", "speaker.wav", "--tone-log", "tones.csv"});
  ASSERT_EQ(run.status, 0) << slurp(run.dir / "stderr.txt");
  EXPECT_EQ(sha256(run.dir / "trace.txt"), g.trace) << "trace of " << g.name;
  EXPECT_EQ(sha256(run.dir / "tones.csv"), g.tones) << "tone log of " << g.name;
  EXPECT_EQ(sha256(run.dir / "speaker.wav"), g.wav) << "WAV of " << g.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::ValuesIn(GOLDEN_RUNS), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

}  // namespace
}  // namespace xmas::e2e
