#pragma once
// The headless input script: one event a line, `TIME ACTION ARGS`, TIME in seconds of card
// time. A word starting with '#' begins a comment; blank lines are ignored.
//   move X Y          the pointer to driver position (X, Y), 0..639 x 0..349
//   down left|right   a button pressed; `up` releases it
//   key K             a printable character, or a key name (keyResult)
//   click X Y         move, left down, left up 0.05 s later
//   type TEXT         each character of the rest of the line as a key
//   close             the window's close request

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_read.h"

namespace xmas {

enum class ScriptAction { Move, ButtonDown, ButtonUp, Key, Close };

struct ScriptEvent {
  int64_t milliseconds = 0;
  ScriptAction action = ScriptAction::Close;
  int x = 0, y = 0;  // Move
  int button = 0;    // ButtonDown, ButtonUp: 0 left, 1 right
  std::string key;   // Key: the key result readKey gives
};

// A script is a few hand-written lines; these bounds keep a wrong file (a device, a log) from
// taking the machine's memory.
constexpr size_t INPUT_SCRIPT_MAX_BYTES = size_t{1} << 20;
constexpr size_t INPUT_SCRIPT_MAX_EVENTS = 100000;

// The events in time order (lines of equal time keep their order). std::runtime_error naming
// `name` and the line for a malformed line, and for a script past either bound.
std::vector<ScriptEvent> parseInputScript(std::string_view text, std::string_view name);
// Read without blocking, as the picture is: a FIFO or a pipe with nothing written yet calls
// wait() every few milliseconds, which may throw to end the read.
std::vector<ScriptEvent> readInputScript(const std::string& path, InputWait wait);

// The key result of a key name: esc enter tab backspace space up down left right home end
// pgup pgdn ins del f1..f12 (any case), or a single printable character; nullopt otherwise.
std::optional<std::string> keyResult(std::string_view name);

// Seconds as written in the script and the options ("2", "0.75"): whole milliseconds,
// rounded to the nearest; nullopt for anything else (signs, exponents, blanks).
std::optional<int64_t> parseSeconds(std::string_view text);

}  // namespace xmas
