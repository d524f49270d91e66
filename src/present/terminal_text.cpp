/*
 * Turns a grid of character-and-attribute cells into terminal text, returning on each update only
 * the rows from the first one that differs from a remembered copy. An update compares, counts the
 * rows worth showing, renders the rows between, then remembers the new screen. The remembered
 * state assumes that each returned string really reaches the terminal, in order. The text holds no
 * cursor movement, so rewritten rows come out below those already there.
 */
#include "present/terminal_text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "text/code_page_437.h"

namespace xmas {

namespace {

constexpr const TextCell* rowStart(const TextCells& cells, int row) {
  return cells.data() + row * TEXT_COLUMNS;
}

bool isBlankCharacter(uint8_t c) {
  return c == ' ' || c == 0;
}
int backgroundOf(uint8_t attribute) {
  return (attribute >> 4) & 7;
}

// A cell that shows nothing: a blank on black (blinking or not, whatever its foreground).
bool showsNothing(const TextCell& cell) {
  return isBlankCharacter(cell.character) && backgroundOf(cell.attribute) == 0;
}

// The columns of a row up to its last visible cell.
int visibleLength(const TextCells& cells, int row, TerminalStyle style) {
  const TextCell* r = rowStart(cells, row);
  // Plain drops a trailing blank whatever its colours; Ansi keeps one on a coloured background,
  // since there it is visible.
  int n = TEXT_COLUMNS;
  if (style == TerminalStyle::Plain) {
    while (n > 0 && isBlankCharacter(r[n - 1].character)) --n;
  } else {
    while (n > 0 && showsNothing(r[n - 1])) --n;
  }
  return n;
}

// The CGA colour order is blue, green, red from bit 0; ANSI's is red, green, blue.
int ansiColour(int cga) {
  // Swaps bits 0 and 2 and keeps bit 1: blue 1 becomes 4, and 6 (green and red) becomes 3.
  return (cga & 1) << 2 | (cga & 2) | (cga & 4) >> 2;
}

std::string sgrFor(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int fg = foreground < 8 ? 30 + ansiColour(foreground) : 90 + ansiColour(foreground & 7);
  const int bg = 40 + ansiColour(backgroundOf(attribute));
  // The leading 0 clears blink left by the attribute before. Attribute 0x1E has foreground 14 and
  // background 1, which gives "0;93;44".
  std::string s = "\x1b[0";
  if (attribute & 0x80) s += ";5";
  return s + ";" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

bool sameRow(const TextCells& a, const TextCells& b, int row) {
  return std::equal(rowStart(a, row), rowStart(a, row) + TEXT_COLUMNS, rowStart(b, row),
                    [](const TextCell& x, const TextCell& y) {
                      return x.character == y.character && x.attribute == y.attribute;
                    });
}

}  // namespace

TerminalStyle standardOutputStyle() {
  return isatty(STDOUT_FILENO) == 1 ? TerminalStyle::Ansi : TerminalStyle::Plain;
}

int terminalRowCount(const TextCells& cells, int cursorRow) {
  int lastShown = 0;
  for (int row = 0; row < TEXT_ROWS; ++row) {
    const TextCell* r = rowStart(cells, row);
    if (!std::all_of(r, r + TEXT_COLUMNS, showsNothing)) lastShown = row + 1;
  }
  return std::clamp(std::max(lastShown, cursorRow - 1), 0, TEXT_ROWS);
}

std::string renderTerminalRows(const TextCells& cells, int firstRow, int lastRow,
                               TerminalStyle style) {
  std::string out;
  for (int row = std::max(firstRow, 0); row < std::min(lastRow, TEXT_ROWS); ++row) {
    const TextCell* r = rowStart(cells, row);
    const int length = visibleLength(cells, row, style);
    // No byte equals -1, so in Ansi the first cell written in a row emits its colours; in Plain it
    // stays -1 and no reset follows.
    int attribute = -1;  // none emitted yet
    for (int col = 0; col < length; ++col) {
      if (style == TerminalStyle::Ansi && r[col].attribute != attribute) {
        attribute = r[col].attribute;
        out += sgrFor(r[col].attribute);
      }
      out += cp437ToUtf8(r[col].character);
    }
    // Reset before the line end, so no colour runs on into the terminal's next line.
    if (attribute >= 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::string TerminalScreen::update(const TextCells& cells, int cursorRow) {
  int first = 0;
  while (first < rowsWritten_ && sameRow(shown_, cells, first)) ++first;
  const int count = terminalRowCount(cells, cursorRow);
  std::string out = renderTerminalRows(cells, first, count, style_);
  shown_ = cells;
  // Matching rows stay counted even when count falls below them: with 10 rows written and count
  // now 8, nothing is rendered and 10 is kept.
  rowsWritten_ = std::max(first, count);
  return out;
}

}  // namespace xmas
