#pragma once
// The carol medley: 279 steps, one short music string each, queued one at a time by the play
// event's handler whenever the previous phrase's last note or rest begins to sound.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "music/music_interpreter.h"
#include "music/music_queue.h"

namespace xmas {

constexpr int16_t PHRASE_STEPS = 279;
constexpr std::size_t PHRASE_STRINGS = 159;

// Many steps repeat an earlier phrase; each string is stored once and every step that plays it
// refers to it.
struct PhraseTable {
  std::array<std::string_view, PHRASE_STRINGS> strings;
  std::array<uint8_t, PHRASE_STEPS> stringOfStep;  // step 1 first

  // The phrase of step 1..279; any other step is "Subscript out of range".
  std::string_view phrase(int16_t step) const;
};

extern const PhraseTable PHRASE_TABLE;

struct CarolSequence {
  int16_t phraseCounter = 0;  // the step played last; 0 before the first
};

// The play-event handler: the next step (279 wraps to 1) in background mode, reported to the
// platform as a PhraseStep card event once queued.
void playNextPhrase(CarolSequence& carols, MusicState& state, MusicQueue& queue);

}  // namespace xmas
