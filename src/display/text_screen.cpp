/*
 * Updates the text screen's cells, cursor and colours in memory. New colours reach the cells
 * through attribute(), read at each write, so text already on the screen keeps its old ones.
 * printText moves down through newLine, which scrolls at the bottom row.
 */
#include "display/text_screen.h"

#include <algorithm>

#include "common/errors.h"

namespace xmas {

// Blink goes to bit 7, the background to bits 4 to 6, the foreground to bits 0 to 3: foreground 20
// on background 1 is 128 + 16 + 4 = 148.
uint8_t TextScreen::attribute() const {
  const int blink = foreground >= 16 ? 1 : 0;
  return static_cast<uint8_t>(blink * 128 + (background % 8) * 16 + foreground % 16);
}

void setTextColors(TextScreen& screen, std::optional<int16_t> foreground,
                   std::optional<int16_t> background) {
  // Both values are checked before either is stored, so an error changes neither colour.
  if (foreground && (*foreground < 0 || *foreground > 31)) raise(ErrorCode::IllegalFunctionCall);
  if (background && (*background < 0 || *background > 15)) raise(ErrorCode::IllegalFunctionCall);
  if (foreground) screen.foreground = static_cast<uint8_t>(*foreground);
  if (background) screen.background = static_cast<uint8_t>(*background);
}

void clearTextScreen(TextScreen& screen) {
  screen.cells.fill(TextCell{' ', screen.attribute()});
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
}

namespace {

// Moves the cursor to column 1 of the next row, scrolling the screen up past the last row.
void newLine(TextScreen& screen) {
  screen.cursorColumn = 1;
  if (screen.cursorRow < TEXT_ROWS) {
    ++screen.cursorRow;
    return;
  }
  std::copy(screen.cells.begin() + TEXT_COLUMNS, screen.cells.end(), screen.cells.begin());
  std::fill(screen.cells.end() - TEXT_COLUMNS, screen.cells.end(),
            TextCell{' ', screen.attribute()});
}

}  // namespace

void printText(TextScreen& screen, std::string_view text, bool endLine) {
  const int freeColumns = TEXT_COLUMNS - screen.cursorColumn + 1;
  if (static_cast<int>(text.size()) > freeColumns && screen.cursorColumn > 1) newLine(screen);
  for (char c : text) {
    // The wrap waits for the next character: after column 80 is filled the cursor rests at 81, so
    // a row filled exactly and then ended moves down one row, not two.
    if (screen.cursorColumn > TEXT_COLUMNS) newLine(screen);
    const int index = (screen.cursorRow - 1) * TEXT_COLUMNS + (screen.cursorColumn - 1);
    screen.cells[index] = TextCell{static_cast<uint8_t>(c), screen.attribute()};
    ++screen.cursorColumn;
  }
  if (endLine) newLine(screen);
}

}  // namespace xmas
