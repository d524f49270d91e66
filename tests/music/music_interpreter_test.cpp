/*
 * Plays music strings through playMusic and checks the tone entries, state and errors that come
 * out. A string changes the MusicState it is given and puts entries into the MusicQueue; the
 * player takes them from there one tick at a time, and the platform double records each as it is
 * taken. Ticks pass just when a test runs them or a wait idles, so every count of ticks is exact.
 * Strings that end in background mode return at once with their entries still waiting, while those
 * that end in foreground mode first wait until the queue is no longer busy.
 */
#include "music/music_interpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "music/music_platform.h"

namespace xmas {
namespace {

using test_support::MusicPlatform;

// What the player took, without the tick it took it in, so that tests compare what sounds and not
// when. Tones and rests are counted, the silent gap after a note is not. The divisor is 1193180
// over the frequency, rounded down: 440 Hz gives 2711.
struct Entry {
  bool counted;
  uint16_t ticks;
  uint16_t divisor;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Entry;
// without it a failed comparison prints raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << e.counted << ", " << e.ticks << ", " << e.divisor << "}";
}

struct MusicTest : ::testing::Test {
  MusicPlatform platform;
  PlayEvent event;
  // The queue is built on the platform and the event, so both must be declared before it.
  MusicQueue queue{platform, event};
  MusicState state;

  // Plays text in background mode and lets the player run dry; what it sounded.
  std::vector<Entry> sounded(const std::string& text) {
    // Background mode keeps playMusic from waiting at the end of the string; the ticks are then
    // run by drain(). An mf in the text would override this.
    state.mode = PlayMode::Background;
    playMusic(state, queue, text);
    return drain();
  }
  std::vector<Entry> drain() {
    // The player clears running in the tick its last entry ends. The bound turns a player that
    // never stops into a failed check instead of an endless loop.
    for (int i = 0; i < 1'000'000 && queue.running; ++i) platform.tick();
    EXPECT_FALSE(queue.running);
    std::vector<Entry> out;
    for (const auto& t : platform.taken) out.push_back({t.counted, t.ticks, t.divisor});
    // Cleared so that the next call returns just its own entries, which lets one test play several
    // strings in turn.
    platform.taken.clear();
    return out;
  }
  // Gives the number of the CardError, or -1 if the string played without one. A ProgramExit is
  // not caught here. The mode is left as it is, so strings that should return with their entries
  // still queued begin with mb.
  int errorOf(const std::string& text, const VariableResolver* resolver = nullptr) {
    try {
      playMusic(state, queue, text, resolver);
    } catch (const CardError& e) {
      return e.number();
    }
    return -1;
  }
  // Each hold on the tick must have been let go again, also when playMusic left by an exception.
  void TearDown() override { EXPECT_EQ(platform.holdDepth, 0); }
};

// Notes count from 1 (C) to 12 (B). Lower octaves are halved down from octave 6, so B at 7902 Hz
// becomes 7902 / 64 = 123.47, which is 123 in octave 0.
TEST(NoteFrequency, RoundsHalvesUpFromOctaveSix) {
  EXPECT_EQ(noteFrequency(1, 0), 65);  // C
  EXPECT_EQ(noteFrequency(12, 0), 123);
  EXPECT_EQ(noteFrequency(10, 2), 440);
  EXPECT_EQ(noteFrequency(1, 3), 523);
  EXPECT_EQ(noteFrequency(10, 3), 880);
  EXPECT_EQ(noteFrequency(10, 4), 1760);
  EXPECT_EQ(noteFrequency(2, 5), 2218);  // 2217.5 goes up
  EXPECT_EQ(noteFrequency(12, 6), 7902);
  EXPECT_EQ(noteFrequency(9, 3), 831);
}

struct SoundCase {
  const char* text;
  std::vector<Entry> entries;
};

// MusicTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class MusicSoundTest : public MusicTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MusicSoundTest, QueuesTheseEntries) {
  EXPECT_EQ(sounded(GetParam().text), GetParam().entries) << GetParam().text;
}

// Ticks are units + units div 2; the gap and every rest sound at divisor 18.
INSTANTIATE_TEST_SUITE_P(
    Examples, MusicSoundTest,
    ::testing::Values(
        // a quarter at tempo 120, normal: 175 + 25 units
        SoundCase{"o2a4", {{true, 262, 2711}, {false, 37, 18}}}, SoundCase{"p32", {{true, 37, 18}}},
        // 350 units: 306 + 43; G of octave 2 is 392 Hz
        SoundCase{"o2g4..", {{true, 459, 3043}, {false, 64, 18}}},
        SoundCase{"O2 A 4 . .", {{true, 459, 2711}, {false, 64, 18}}},
        // 375 units: 328 + 46
        SoundCase{"o2a4...", {{true, 492, 2711}, {false, 69, 18}}},
        // tempo 150: 160 units, 140 + 20
        SoundCase{"t150o2a4", {{true, 210, 2711}, {false, 30, 18}}},
        // 96000 div 477 = 201 units: 175 + 25, one unit lost
        SoundCase{"t159l3o2a", {{true, 262, 2711}, {false, 37, 18}}},
        // 5 units: 4 of tone and no gap entry
        SoundCase{"t255l64o2a", {{true, 6, 2711}}},
        // the longest note: 3000 units, 2625 + 375
        SoundCase{"t32l1o2a", {{true, 3937, 2711}, {false, 562, 18}}},
        SoundCase{"l8o2a", {{true, 130, 2711}, {false, 18, 18}}},
        SoundCase{"o2 a 1 6", {{true, 64, 2711}, {false, 9, 18}}},
        SoundCase{"mlo2a4", {{true, 300, 2711}}},
        // staccato: 150 + 50 units
        SoundCase{"mso2a4", {{true, 225, 2711}, {false, 75, 18}}},
        // 831 Hz, the G# of the same octave
        SoundCase{"o3a-4", {{true, 262, 1435}, {false, 37, 18}}},
        SoundCase{"o3g#4", {{true, 262, 1435}, {false, 37, 18}}},
        SoundCase{"o3 b-4", {{true, 262, 1280}, {false, 37, 18}}},  // 932 Hz
        // both notes of octave 4: A 1760 Hz, B 1976 Hz
        SoundCase{"a4;b4", {{true, 262, 677}, {false, 37, 18}, {true, 262, 603}, {false, 37, 18}}},
        SoundCase{"O258a4", {{true, 262, 2711}, {false, 37, 18}}},
        SoundCase{"n34", {{true, 262, 2711}, {false, 37, 18}}},  // A of octave 2
        SoundCase{"n0", {{true, 300, 18}}}, SoundCase{"ml n0..", {{true, 525, 18}}},
        SoundCase{"p0", {}}, SoundCase{"P4.", {{true, 450, 18}}},
        SoundCase{"ms p4", {{true, 300, 18}}},                      // a rest has no gap
        SoundCase{"o0<c4", {{true, 262, 18356}, {false, 37, 18}}},  // 65 Hz
        SoundCase{"o6>c4", {{true, 262, 285}, {false, 37, 18}}},    // 4186 Hz
        SoundCase{"mb", {}}, SoundCase{"", {}}));

// Octave, length and articulation set by one string hold for the next, even where the string that
// set them queued nothing. The last note is an eighth of 100 units, split into 87 and 12, which
// makes 130 and 18 ticks.
TEST_F(MusicTest, TheStateCarriesAcrossCalls) {
  state.mode = PlayMode::Background;
  playMusic(state, queue, "ml o3");
  EXPECT_EQ(drain(), std::vector<Entry>{});
  EXPECT_EQ(sounded("a4"), (std::vector<Entry>{{true, 300, 1355}}));  // 880 Hz, legato
  EXPECT_EQ(sounded("l8 mn"), std::vector<Entry>{});
  EXPECT_EQ(sounded("a"), (std::vector<Entry>{{true, 130, 1355}, {false, 18, 18}}));
  EXPECT_EQ(state.defaultLength, 8);
  EXPECT_EQ(state.articulation, Articulation::Normal);
}

// 300 is 256 + 44, so the tempo becomes 44, and 258 becomes octave 2. Spaces between digits are
// skipped, and a semicolon straight after the letter gives 0.
TEST_F(MusicTest, NumbersUseTheirLowEightBits) {
  struct Case {
    const char* text;
    uint8_t tempo;
    uint8_t octave;
  };
  for (const Case& c : {Case{"t 140", 140, 4}, Case{"T140", 140, 4}, Case{"t1 40", 140, 4},
                        Case{"T300", 44, 4}, Case{"O258", 120, 2}, Case{"o;", 120, 0}}) {
    MusicState fresh;
    playMusic(fresh, queue, c.text);
    EXPECT_EQ(fresh.tempo, c.tempo) << c.text;
    EXPECT_EQ(fresh.octave, c.octave) << c.text;
  }
}

TEST_F(MusicTest, ModesAndArticulations) {
  playMusic(state, queue, "mb ms");
  EXPECT_EQ(state.mode, PlayMode::Background);
  EXPECT_EQ(state.articulation, Articulation::Staccato);
  playMusic(state, queue, "MF ML");
  EXPECT_EQ(state.mode, PlayMode::Foreground);
  EXPECT_EQ(state.articulation, Articulation::Legato);
}

class MusicErrorTest : public MusicTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MusicErrorTest, IsAnIllegalFunctionCall) {
  EXPECT_EQ(errorOf(GetParam()), 5);
}

// Ranges are checked after the cut to eight bits, so T256 fails as tempo 0 while T300 passes as
// 44. The two references at the end fail because errorOf passes no resolver here. Their address
// bytes are all nonzero, since a zero byte would end the C string early.
INSTANTIATE_TEST_SUITE_P(Malformed, MusicErrorTest,
                         ::testing::Values("L0", "L65", "O7", "T31", "T256", "N85", "T", "O", "Lc",
                                           "N", "P", "M", "MX", "C-", "F-", "E#", "E+", "B#", "B+",
                                           "P0.", "P65", "a4,b4", ",", ";", "a65", "O000002", "Q",
                                           "o-1", "c.;", "X\x03\x01\x01", "O=\x02\x01\x01"));

// Nothing is rolled back: commands before the bad one keep their effect, and c4 after it is not
// reached. The two notes make four entries, as each brings its own gap, but count as two.
TEST_F(MusicTest, AnErrorLeavesWhatCameBeforeIt) {
  EXPECT_EQ(errorOf("o2 a4 b4 t90 L0 c4"), 5);
  EXPECT_EQ(state.octave, 2);
  EXPECT_EQ(state.tempo, 90);
  EXPECT_EQ(queue.countedWaiting, 2);
  EXPECT_EQ(queuedEntries(queue), 4);
  EXPECT_FALSE(queue.running);  // the player starts only at the end of a string
}

TEST_F(MusicTest, BackgroundWithNothingQueuedDoesNotStartThePlayer) {
  playMusic(state, queue, "mb");
  EXPECT_EQ(platform.takes, 0);
  EXPECT_EQ(platform.idles, 0);
}

// The mode at the end of the string decides whether to wait, so the closing mf applies to notes
// queued under mb. The three entries taken are the first tone, its gap and the second tone.
TEST_F(MusicTest, ForegroundReturnsWhenOneNoteIsLeftToStart) {
  playMusic(state, queue, "mb o2 a4 a4 a4 mf");
  EXPECT_FALSE(isBusy(queue));
  EXPECT_EQ(queue.countedWaiting, 1);  // the third note still waits
  EXPECT_EQ(platform.taken.size(), 3u);
  // The second note's last tick: it was taken after 262 + 37 ticks and lasts 262.
  EXPECT_EQ(platform.now, 1 + 299 + 261);
  EXPECT_EQ(platform.idles, platform.now);
}

TEST_F(MusicTest, AnEmptyStringWaitsInForegroundOnly) {
  playMusic(state, queue, "mb o2 a4 a4 a4");
  playMusic(state, queue, "mb");
  EXPECT_EQ(platform.idles, 0);
  state.mode = PlayMode::Foreground;
  playMusic(state, queue, "");
  EXPECT_FALSE(isBusy(queue));
  EXPECT_GT(platform.idles, 0);
}

TEST_F(MusicTest, AFullQueueWaitsWithTheCommandHalfDone) {
  // 37 rests, then a note whose tone is the 38th entry and whose gap must wait for room.
  std::string text;
  for (int i = 0; i < 37; ++i) text += "p64";
  // A 64th at tempo 120 is 96000 / 7680 = 12 units, which is 12 + 6 = 18 ticks.
  std::vector<Entry> expected(37, Entry{true, 18, 18});
  expected.push_back({true, 262, 2711});
  expected.push_back({false, 37, 18});
  EXPECT_EQ(sounded(text + "o2a4"), expected);
  // The wait for room had already started the player, so the start at the end of the string must
  // not take the tick again.
  EXPECT_EQ(platform.takes, 1);
  EXPECT_EQ(platform.idles, 1);  // one tick took the first rest and made room
}

// 90 entries go through a queue of 38, so playMusic has to wait for room many times; none may be
// lost or swapped around the end of the ring.
TEST_F(MusicTest, ALongStringPlaysThroughInOrder) {
  std::string text;
  std::vector<Entry> expected;
  for (int i = 0; i < 30; ++i) {
    text += "o2a8 p8 ";  // 100 units each: 87 + 12, and a rest of 100
    expected.insert(expected.end(), {{true, 130, 2711}, {false, 18, 18}, {true, 150, 18}});
  }
  EXPECT_EQ(sounded(text), expected);
}

// The 39th rest finds the queue full. The close request is looked at before idling, so no tick
// passes and the 38 entries stay queued.
TEST_F(MusicTest, ABreakDuringAWaitEndsTheProgram) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "p64";
  platform.closing = true;
  state.mode = PlayMode::Background;
  try {
    playMusic(state, queue, text);
    ADD_FAILURE() << "no break";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(queuedEntries(queue), 38);
  EXPECT_EQ(platform.idles, 0);
}

TEST_F(MusicTest, ABreakDuringTheForegroundWaitEndsTheProgram) {
  playMusic(state, queue, "mb o2 a4 a4 a4");
  platform.closing = true;
  EXPECT_THROW(playMusic(state, queue, "mf"), ProgramExit);
  EXPECT_TRUE(isBusy(queue));
}

// An error leaves the player stopped with entries queued. Both kinds of wait must therefore start
// it themselves, or they would wait for ticks that take nothing.
TEST_F(MusicTest, EntriesLeftByAFailedStringStillDrain) {
  std::string text = "mb";
  for (int i = 0; i < 38; ++i) text += "p64";
  EXPECT_EQ(errorOf(text + "q"), 5);
  ASSERT_EQ(queuedEntries(queue), 38);
  ASSERT_FALSE(queue.running);
  playMusic(state, queue, "p64");  // the full queue gets the player going
  EXPECT_EQ(drain().size(), 39u);

  EXPECT_EQ(errorOf("mb p64 p64 p64 q"), 5);
  playMusic(state, queue, "mf");  // so does the foreground wait
  EXPECT_FALSE(isBusy(queue));
}

// String variables at addresses 1, 2, ...; an integer variable at every address holds it.
VariableResolver resolverOf(const std::vector<std::string>& strings) {
  // The list is captured by reference, so the caller must keep the vector alive as long as the
  // resolver; the tests hold it in a named variable. Other types and addresses past the end give
  // an empty optional.
  return [&strings](uint8_t type, uint16_t address) {
    std::optional<VariableValue> v;
    if (type == 3 && address >= 1 && address <= strings.size()) v = strings[address - 1];
    if (type == 2) v = static_cast<int16_t>(address);
    return v;
  };
}

// Builds the three bytes that follow X or = in a string: the type, then the address with its low
// byte first. The high byte is zero for small addresses, so the result must be handled as a
// std::string and not as a C string.
std::string reference(uint8_t type, uint16_t address) {
  return {static_cast<char>(type), static_cast<char>(address & 0xFF),
          static_cast<char>(address >> 8)};
}

// The text goes on after the three reference bytes, so the substring's note sounds between the two
// rests. The octave it sets stays set, as it shares the caller's state.
TEST_F(MusicTest, SubstringsPlayInPlace) {
  const std::vector<std::string> strings{"o2 a4"};
  const VariableResolver resolver = resolverOf(strings);
  state.mode = PlayMode::Background;
  playMusic(state, queue, "p8 X" + reference(3, 1) + " p4", &resolver);
  EXPECT_EQ(drain(), (std::vector<Entry>{
                         {true, 150, 18}, {true, 262, 2711}, {false, 37, 18}, {true, 300, 18}}));
  playMusic(state, queue, "O=" + reference(2, 3), &resolver);
  EXPECT_EQ(state.octave, 3);
}

TEST_F(MusicTest, FiveSubstringsNestAndASixthIsOutOfMemory) {
  // Substring k plays one rest and refers to substring k + 1, the last to none.
  auto chain = [](int depth) {
    std::vector<std::string> strings;
    for (int k = 1; k <= depth; ++k)
      strings.push_back(
          "p64" + (k < depth ? "x" + reference(3, static_cast<uint16_t>(k + 1)) : std::string()));
    return strings;
  };
  const std::vector<std::string> five = chain(5);
  const VariableResolver fiveLevels = resolverOf(five);
  EXPECT_EQ(errorOf("mb x" + reference(3, 1) + "p64", &fiveLevels), -1);
  // One rest from each of the five levels, plus the p64 after the reference, which shows that the
  // outer string resumes. In background mode no tick has taken any of them.
  EXPECT_EQ(queue.countedWaiting, 6);
  // Empties the queue so that the count below starts from zero.
  stopPlayer(queue);

  const std::vector<std::string> six = chain(6);
  const VariableResolver sixLevels = resolverOf(six);
  EXPECT_EQ(errorOf("mb x" + reference(3, 1), &sixLevels), 7);
  EXPECT_EQ(queue.countedWaiting, 5);  // the rests before the sixth level stay queued
}

// A variable of another type is a type mismatch (13). A reference that resolves to nothing, or is
// cut short before its third byte, is an illegal function call (5).
TEST_F(MusicTest, SubstringReferencesMustBeStrings) {
  const std::vector<std::string> strings{"c"};
  const VariableResolver resolver = resolverOf(strings);
  EXPECT_EQ(errorOf("x" + reference(2, 1), &resolver), 13);
  EXPECT_EQ(errorOf("x" + reference(3, 9), &resolver), 5);  // no such variable
  EXPECT_EQ(errorOf("x" + reference(9, 1), &resolver), 5);
  EXPECT_EQ(errorOf("x\x03\x01", &resolver), 5);
}

}  // namespace
}  // namespace xmas
