#pragma once
// The 80-column text mode: cells of character and attribute, a cursor, and the text colours.

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/machine_shape.h"

namespace xmas {

struct TextScreen {
  TextCells cells{};
  int cursorRow = 1;       // 1..25
  int cursorColumn = 1;    // 1..81; 81 means behind the row's end
  uint8_t foreground = 7;  // 0..31; 16..31 blink
  uint8_t background = 0;  // 0..15
  uint8_t attribute() const;
};

// Text-mode setColors: foreground 0..31, background 0..15, either omitted; else error 5.
void setTextColors(TextScreen& screen, std::optional<int16_t> foreground,
                   std::optional<int16_t> background);
// Every cell a blank in the current attribute, the cursor at row 1, column 1.
void clearTextScreen(TextScreen& screen);
// Writes text at the cursor; a string that does not fit in the rest of the row starts on the
// next one. With endLine the cursor moves to column 1 of the next row.
void printText(TextScreen& screen, std::string_view text, bool endLine);

}  // namespace xmas
