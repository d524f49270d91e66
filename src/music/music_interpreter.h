#pragma once
// The music-string language: notes, rests, octave, length, tempo, articulation and mode, each
// note queued as a counted tone entry and, unless legato, an uncounted silent gap.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "music/music_queue.h"
#include "scanner/command_scanner.h"

namespace xmas {

enum class PlayMode { Foreground, Background };
enum class Articulation { Legato, Normal, Staccato };

// Lives for the whole run: every string continues where the previous one left off.
struct MusicState {
  uint8_t octave = 4;         // 0..6
  uint8_t defaultLength = 4;  // 1..64: 1 whole, 4 quarter, 3 a third of a whole
  uint8_t tempo = 120;        // 32..255 quarter notes a minute
  Articulation articulation = Articulation::Normal;
  PlayMode mode = PlayMode::Foreground;
};

// The strings on the stack of one call: its own and up to five nested "X" substrings.
constexpr std::size_t MAX_MUSIC_NESTING = 6;

// Semitone 1..12 (C to B) of octave 0..6, in whole hertz, rounded from octave 6.
uint16_t noteFrequency(uint8_t semitone, uint8_t octave);

// Interprets text, appending its notes, rests and gaps to the queue and starting the player.
// Waits while the queue is full and, in foreground mode, until the music has nearly finished;
// a close request during a wait ends the program (ProgramExit). A fault raises its error where
// it is read; what came before stays done. "X" and "=" reach variables through resolver.
void playMusic(MusicState& state, MusicQueue& queue, std::string_view text,
               const VariableResolver* resolver = nullptr);

}  // namespace xmas
