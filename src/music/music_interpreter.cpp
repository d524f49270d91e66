/*
 * Plays a music string by reading one command at a time through the scanner: some change the
 * caller's MusicState, the others turn a length into units and append tone entries to the queue. A
 * command that finds the queue full reports false and is reread from its first character after an
 * idle wait. Starting the player is put off until the first such wait or the end of the string,
 * where foreground mode also waits for the music to run down.
 */
#include "music/music_interpreter.h"

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "common/errors.h"

namespace xmas {

namespace {

constexpr std::array<uint16_t, 12> OCTAVE_SIX_HZ = {4186, 4435, 4699, 4978, 5274, 5588,
                                                    5920, 6272, 6645, 7040, 7459, 7902};
constexpr uint8_t TOP_OCTAVE = 6;
constexpr uint8_t LONGEST_LENGTH = 64;
constexpr uint8_t SLOWEST_TEMPO = 32;
constexpr uint8_t HIGHEST_NOTE_NUMBER = 84;
constexpr uint32_t UNITS_PER_MINUTE_QUARTER = 96000;  // a quarter at tempo 120 is 200 units

[[noreturn]] void illegal() {
  raise(ErrorCode::IllegalFunctionCall);
}

// Semitone of a note letter with its accidental (+1 sharp, -1 flat); the flats and sharps that
// would leave the letter's own semitone pair are not notes.
uint8_t semitoneOf(char letter, int accidental) {
  struct Letter {
    uint8_t plain;
    bool sharp;
    bool flat;
  };
  // Indexed from A while semitones count from C, so A is 10 and C is 1. The flags keep the result
  // within 1..12: C flat would be 0 and B sharp 13.
  static constexpr std::array<Letter, 7> LETTERS = {{
      {10, true, true},   // A
      {12, false, true},  // B
      {1, true, false},   // C
      {3, true, true},    // D
      {5, false, true},   // E
      {6, true, false},   // F
      {8, true, true},    // G
  }};
  const Letter& l = LETTERS[static_cast<std::size_t>(letter - 'A')];
  if ((accidental > 0 && !l.sharp) || (accidental < 0 && !l.flat)) illegal();
  return static_cast<uint8_t>(l.plain + accidental);
}

struct Split {
  uint16_t sounding;
  uint16_t gap;
};

Split splitByArticulation(uint16_t total, Articulation a) {
  Split s{total, 0};
  switch (a) {
    case Articulation::Legato:
      break;
    case Articulation::Normal:
      // Both parts round down, so a unit can be lost: 100 gives 87 sounding and 12 silent.
      s = {static_cast<uint16_t>(7u * total / 8u), static_cast<uint16_t>(total / 8u)};
      break;
    case Articulation::Staccato:
      s = {static_cast<uint16_t>(3u * total / 4u), static_cast<uint16_t>(total / 4u)};
      break;
  }
  // A normal note of total 1 would get 7 * 1 / 8 = 0 units, so one is forced.
  if (s.sounding == 0) s.sounding = 1;
  return s;
}

class MusicInterpreter {
 public:
  MusicInterpreter(MusicState& state, MusicQueue& queue, std::string_view text,
                   const VariableResolver* resolver)
      : state_(state), queue_(queue), platform_(queue.platform), scanner_(text, resolver) {}

  void run() {
    while (scanner_.nextCommandAvailable()) {
      const CommandScanner::Mark start = scanner_.mark();
      // Only notes, rests and N return false, and they leave state_ untouched, so reading them
      // again gives the same entries.
      while (!execute(*scanner_.fetch())) {
        scanner_.reset(start);  // the whole command is read again once there is room
        waitForRoom();
      }
      halfDone_ = false;
    }
    finish();
  }

 private:
  // False when the queue was full; the command is then executed again.
  bool execute(char command) {
    switch (command) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
        return note(command);
      case 'O':
        state_.octave = numberIn(0, TOP_OCTAVE);
        return true;
      case 'L':
        state_.defaultLength = numberIn(1, LONGEST_LENGTH);
        return true;
      case 'T':
        state_.tempo = numberIn(SLOWEST_TEMPO, 255);
        return true;
      case 'P':
        return rest();
      case 'N':
        return noteByNumber();
      case 'M':
        modeCommand();
        return true;
      case '<':
        // Stepping past either end of the octave range is ignored, whereas O with such a number is
        // an error.
        if (state_.octave > 0) --state_.octave;
        return true;
      case '>':
        if (state_.octave < TOP_OCTAVE) ++state_.octave;
        return true;
      case 'X':
        substring();
        return true;
      default:
        illegal();
    }
  }

  // A required number: its low 8 bits are tested and stored.
  uint8_t numberIn(uint8_t low, uint8_t high) {
    const std::optional<int16_t> n = scanner_.readOptionalNumber();
    if (!n) illegal();
    // Values wrap before the range test: O260 sets octave 4, and T-1 sets tempo 255.
    const auto value = static_cast<uint8_t>(*n & 0xFF);
    if (value < low || value > high) illegal();
    return value;
  }

  bool note(char letter) {
    int accidental = 0;
    // At the end of the string c is empty and matches no accidental.
    const std::optional<char> c = scanner_.fetch();
    if (c == '#' || c == '+') {
      accidental = 1;
    } else if (c == '-') {
      accidental = -1;
    } else {
      scanner_.putBack();
    }
    const uint8_t semitone = semitoneOf(letter, accidental);
    // Unsigned, so a value that wrapped negative is above 64 and rejected; 0, or no digits, means
    // the default length.
    const auto length = static_cast<uint16_t>(scanner_.readDigits().value);
    if (length > LONGEST_LENGTH) illegal();
    const uint16_t total = withDots(baseUnits(length == 0 ? state_.defaultLength : length));
    return queueNote(noteFrequency(semitone, state_.octave), total);
  }

  bool rest() {
    const uint8_t length = numberIn(0, LONGEST_LENGTH);
    // Returning here also keeps 0 from reaching the division in baseUnits. A dot after P0 is then
    // read as a command and is an error.
    if (length == 0) return true;  // nothing, and no dots read
    return queueRest(withDots(baseUnits(length)));
  }

  bool noteByNumber() {
    const uint8_t n = numberIn(0, HIGHEST_NOTE_NUMBER);
    // Dots are read before the test for 0, so N0 can be a dotted rest, unlike P0.
    const uint16_t total = withDots(baseUnits(state_.defaultLength));
    if (n == 0) return queueRest(total);
    // Subtracting 1 first keeps multiples of 12 in their own octave: 46 gives semitone 10 of
    // octave 3 (A), 84 gives semitone 12 of octave 6 (B).
    const auto semitone = static_cast<uint8_t>((n - 1) % 12 + 1);
    const auto octave = static_cast<uint8_t>((n - 1) / 12);
    return queueNote(noteFrequency(semitone, octave), total);
  }

  // Articulation applies from the next note on, but the mode is looked at only in finish(), so the
  // last MF or MB decides for the whole string. A missing letter becomes '\0' and is an error.
  void modeCommand() {
    switch (scanner_.fetch().value_or('\0')) {
      case 'N':
        state_.articulation = Articulation::Normal;
        return;
      case 'L':
        state_.articulation = Articulation::Legato;
        return;
      case 'S':
        state_.articulation = Articulation::Staccato;
        return;
      case 'F':
        state_.mode = PlayMode::Foreground;
        return;
      case 'B':
        state_.mode = PlayMode::Background;
        return;
      default:
        illegal();
    }
  }

  void substring() {
    VariableValue value = scanner_.readReference();
    std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) raise(ErrorCode::TypeMismatch);
    // depth() already counts the current string, so the test comes before the push; a string that
    // executes itself ends here with an error.
    if (scanner_.depth() >= MAX_MUSIC_NESTING) raise(ErrorCode::OutOfMemory);
    scanner_.pushSubstring(std::move(*text));
  }

  // length must not be 0. Results run from 5 units (tempo 255, length 64) to 3000 (tempo 32,
  // length 1), so they fit 16 bits.
  uint16_t baseUnits(uint16_t length) const {
    return static_cast<uint16_t>(UNITS_PER_MINUTE_QUARTER / (uint32_t{state_.tempo} * length));
  }

  // Each dot adds half of what the previous addition added.
  uint16_t withDots(uint16_t base) {
    uint32_t total = base;
    uint16_t step = base;
    for (;;) {
      if (scanner_.fetch() != '.') {
        scanner_.putBack();
        break;
      }
      // A base of 200 with two dots becomes 200 + 100 + 50 = 350; odd steps round down.
      step = static_cast<uint16_t>(step / 2);
      total += step;
      if (total > 0xFFFF) illegal();
    }
    return static_cast<uint16_t>(total);
  }

  bool queueNote(uint16_t frequency, uint16_t total) {
    const Split s = splitByArticulation(total, state_.articulation);
    // On a retry for the gap alone, the note is already queued and is skipped. A quarter at tempo
    // 120 in normal articulation is 175 units of tone and 25 of gap.
    if (!halfDone_) {
      if (!tryEnqueue(queue_, ToneEntry{true, frequency, s.sounding})) return false;
      queuedSomething_ = true;
    }
    if (s.gap == 0) return true;
    // Only the gap did not fit: the note itself must not be queued twice.
    halfDone_ = !tryEnqueue(queue_, ToneEntry{false, 0, s.gap});
    return !halfDone_;
  }

  // A rest is a counted entry of frequency 0 and ignores articulation, so it takes a single entry.
  bool queueRest(uint16_t total) {
    if (!tryEnqueue(queue_, ToneEntry{true, 0, total})) return false;
    queuedSomething_ = true;
    return true;
  }

  void checkBreak() {
    if (platform_.closeRequested()) throw ProgramExit{0};
  }

  // Decided once per call; a string that has queued nothing starts no player here.
  void decideStart() {
    if (startDecided_) return;
    startDecided_ = true;
    if (queuedSomething_) startPlayer(queue_);
  }

  void waitForRoom() {
    checkBreak();
    decideStart();
    // A full queue with the player stopped (a string that failed after filling it) would
    // never drain, so the player is started whenever it is not running.
    if (!isBusy(queue_) || !queue_.running) startPlayer(queue_);
    // Idles once, then run() tries the command again, so a close request is noticed between
    // attempts.
    platform_.idle();
  }

  void finish() {
    checkBreak();
    decideStart();
    if (state_.mode != PlayMode::Foreground) return;
    // Ends while one counted entry may still be waiting, which lets the next string be appended
    // before the sound stops.
    while (isBusy(queue_)) {
      checkBreak();
      if (!queue_.running) startPlayer(queue_);  // entries left behind by a failed string
      platform_.idle();
    }
  }

  MusicState& state_;
  MusicQueue& queue_;
  Platform& platform_;
  CommandScanner scanner_;
  bool queuedSomething_ = false;
  bool startDecided_ = false;
  // True while the current note is in the queue but its gap is not.
  bool halfDone_ = false;
};

}  // namespace

uint16_t noteFrequency(uint8_t semitone, uint8_t octave) {
  if (semitone < 1 || semitone > OCTAVE_SIX_HZ.size()) illegal();
  const uint32_t f = OCTAVE_SIX_HZ[static_cast<std::size_t>(semitone - 1)];
  // Octave 6 needs no rounding, and a shift of 0 would make the shift - 1 below invalid.
  if (octave >= TOP_OCTAVE) return static_cast<uint16_t>(f);
  // D in octave 5 is (4699 + 1) >> 1 = 2350, from 2349.5.
  const unsigned shift = TOP_OCTAVE - octave;
  // The last bit shifted out is added back, so halves go up.
  return static_cast<uint16_t>((f + (1u << (shift - 1))) >> shift);
}

void playMusic(MusicState& state, MusicQueue& queue, std::string_view text,
               const VariableResolver* resolver) {
  // The flags last for one call, the settings in state for all. An error skips finish(), so
  // entries already queued stay there, possibly with the player not yet started.
  MusicInterpreter(state, queue, text, resolver).run();
}

}  // namespace xmas
