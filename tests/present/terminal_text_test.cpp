// The text screen as terminal text: ANSI and plain, the rows written.

#include "present/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "display/text_screen.h"

namespace xmas {
namespace {

// The no-mouse screen, built the way the card builds it.
TextScreen noMouseScreen() {
  // The first two prints share a row: 25 characters, 45 blanks and 10 more fill the 80 columns
  // exactly, and the line end after them still leads to row 2, not row 3. Colour 23 is 16 + 7,
  // blinking light grey.
  TextScreen s;
  clearTextScreen(s);
  setTextColors(s, 23, std::nullopt);
  printText(s, "No pointing device found!", false);
  setTextColors(s, 1, std::nullopt);
  printText(s, std::string(45, ' ') + "Xelbix(99)", true);
  setTextColors(s, 15, std::nullopt);
  printText(s, "Sorry, this program requires a mouse.", true);
  setTextColors(s, 7, std::nullopt);
  printText(s, "Please load the DOS mouse drivers then reboot.", true);
  printText(s, "", true);
  return s;
}

TEST(TerminalText, NoMouseScreenIsFourPlainRows) {
  const TextScreen s = noMouseScreen();
  // Rows count from 1: four line ends bring the cursor to row 5, and the rows above it count as
  // shown, the empty fourth one included.
  ASSERT_EQ(s.cursorRow, 5);
  EXPECT_EQ(terminalRowCount(s.cells, s.cursorRow), 4);
  EXPECT_EQ(renderTerminalRows(s.cells, 0, 4, TerminalStyle::Plain),
            "No pointing device found!" + std::string(45, ' ') +
                "Xelbix(99)\n"
                "Sorry, this program requires a mouse.\n"
                "Please load the DOS mouse drivers then reboot.\n"
                "\n");
}

TEST(TerminalText, NoMouseScreenInAnsiColoursAndBlink) {
  const TextScreen s = noMouseScreen();
  // Each run of one colour starts with a 0, which clears the run before it, so the blink ends with
  // the first text. A written row resets before its line end; a blank one has no codes.
  EXPECT_EQ(renderTerminalRows(s.cells, 0, 4, TerminalStyle::Ansi),
            "\x1b[0;5;37;40mNo pointing device found!\x1b[0;34;40m" + std::string(45, ' ') +
                "Xelbix(99)\x1b[0m\n"
                "\x1b[0;97;40mSorry, this program requires a mouse.\x1b[0m\n"
                "\x1b[0;37;40mPlease load the DOS mouse drivers then reboot.\x1b[0m\n"
                "\n");
}

TEST(TerminalText, AttributesBecomeAnsiColours) {
  // In 0x1E the foreground 14 is intensity, red and green; ANSI counts red as 1 and green as 2, so
  // it becomes 90 + 3 = 93, and the blue background 40 + 4 = 44.
  struct Case {
    uint8_t attribute;
    const char* sgr;
  };
  // Bits 0-3 foreground, 4-6 background, 7 blink; CGA blue/green/red order against ANSI's.
  for (const Case c : {Case{0x1E, "\x1b[0;93;44m"},       // yellow on blue
                       Case{0x4F, "\x1b[0;97;41m"},       // white on red
                       Case{0x60, "\x1b[0;30;43m"},       // black on brown
                       Case{0x08, "\x1b[0;90;40m"},       // dark grey
                       Case{0x0C, "\x1b[0;91;40m"},       // light red
                       Case{0x03, "\x1b[0;36;40m"},       // cyan
                       Case{0xF9, "\x1b[0;5;94;47m"}}) {  // blinking light blue on light grey
    // The other cells stay zero, and character 0 on black counts as blank: the row ends right
    // after the A.
    TextCells cells{};
    cells[0] = {'A', c.attribute};
    EXPECT_EQ(renderTerminalRows(cells, 0, 1, TerminalStyle::Ansi),
              std::string(c.sgr) + "A\x1b[0m\n")
        << int{c.attribute};
  }
}

TEST(TerminalText, BlankScreenWritesNothing) {
  TextScreen s;
  clearTextScreen(s);
  EXPECT_EQ(terminalRowCount(s.cells, s.cursorRow), 0);
  TerminalScreen terminal(TerminalStyle::Plain);
  EXPECT_EQ(terminal.update(s.cells, s.cursorRow), "");
}

TEST(TerminalText, ColouredBlankRowCountsAsShown) {
  TextCells cells{};
  cells[3 * TEXT_COLUMNS + 10] = {' ', 0x10};  // a blank on blue in row 4
  // The cursor in row 1 would give no rows by itself; the coloured cell extends the count to its
  // own row.
  EXPECT_EQ(terminalRowCount(cells, 1), 4);
}

TEST(TerminalText, ScreenShownAgainWritesOnlyWhatIsNew) {
  TextScreen s = noMouseScreen();
  TerminalScreen terminal(TerminalStyle::Plain);
  EXPECT_EQ(terminal.update(s.cells, s.cursorRow).size(),
            renderTerminalRows(s.cells, 0, 4, TerminalStyle::Plain).size());
  EXPECT_EQ(terminal.update(s.cells, s.cursorRow), "");
  printText(s, "Hit any key", true);
  EXPECT_EQ(terminal.update(s.cells, s.cursorRow), "Hit any key\n");
  // After the clear the screen no longer continues what was written, so its text is written anew
  // from the top.
  clearTextScreen(s);
  printText(s, "Again", true);
  EXPECT_EQ(terminal.update(s.cells, s.cursorRow), "Again\n");
}

}  // namespace
}  // namespace xmas
