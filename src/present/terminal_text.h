#pragma once
// The 80 x 25 text screen as text for a terminal: with ANSI colours and blink when standard
// output is a terminal, as plain lines when it is not. The rendering is pure (it returns the
// text to write).

#include <cstdint>
#include <string>

#include "machine/machine_shape.h"

namespace xmas {

enum class TerminalStyle { Plain, Ansi };

// Ansi when standard output is a terminal, Plain when it is a file or a pipe.
TerminalStyle standardOutputStyle();

// How many rows, from the top, to write: up to the last row that is not blank or up to the
// row above the cursor, whichever is lower on the screen. A row is blank when every cell is
// a blank or NUL on a black background.
int terminalRowCount(const TextCells& cells, int cursorRow);

// Rows [firstRow, lastRow) (0-based), each ended by a line end. Plain: the characters with
// trailing blanks dropped. Ansi: an SGR sequence (blink 5, the 16 colours as 30..37/90..97 on
// 40..47) wherever the attribute changes, reset before each line end.
std::string renderTerminalRows(const TextCells& cells, int firstRow, int lastRow,
                               TerminalStyle style);

// Keeps what is already on the terminal, so showing the same screen again, or the screen with
// rows added below, writes only what is new. A change above the rows written rewrites from the
// first changed row.
class TerminalScreen {
 public:
  explicit TerminalScreen(TerminalStyle style) : style_(style) {}
  std::string update(const TextCells& cells, int cursorRow);
  // The terminal shows something else now (the card's window was open).
  void forget() { rowsWritten_ = 0; }

 private:
  TerminalStyle style_;
  TextCells shown_{};
  int rowsWritten_ = 0;
};

}  // namespace xmas
