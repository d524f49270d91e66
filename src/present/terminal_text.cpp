/*
 * Converts text-screen cells into UTF-8 lines for a terminal, and terminal input back into key
 * codes. Both directions rest on the code page 437 tables. TerminalScreen compares a new screen
 * with the last one it rendered and passes the rows from the first difference on to
 * renderTerminalRows, which returns text and writes nothing itself. TerminalKeys switches the
 * terminal to raw mode on the first read, hands the bytes of each read to terminalBytesToKey, and
 * puts the old settings back in restore.
 */
#include "present/terminal_text.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "common/utf8.h"

namespace xmas {

namespace {

// Code page 437: the glyphs of the control codes 1..31 and 127, then 128..255.
constexpr std::array<char32_t, 32> CP437_LOW = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t CP437_DEL = U'\u2302';
constexpr std::array<char32_t, 128> CP437_HIGH = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

// Codes below 32 become glyphs, so a cell never sends a raw control byte to the terminal: 27 comes
// out as a left arrow, not as Escape. Code 0 becomes a space, and 32 to 126 are the same in ASCII.
char32_t cp437CodePoint(uint8_t c) {
  if (c < 32) return CP437_LOW[c];
  if (c == 127) return CP437_DEL;
  if (c > 127) return CP437_HIGH[c - 128];
  return c;
}

const std::array<std::string, 256>& utf8Table() {
  // Built on the first call and kept until the program ends, which is why cp437ToUtf8 can hand out
  // views into it.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int c = 0; c < 256; ++c) t[c] = encodeUtf8(cp437CodePoint(static_cast<uint8_t>(c)));
    return t;
  }();
  return table;
}

constexpr const TextCell* rowStart(const TextCells& cells, int row) {
  return cells.data() + row * TEXT_COLUMNS;
}

bool isBlankCharacter(uint8_t c) {
  return c == ' ' || c == 0;
}
int backgroundOf(uint8_t attribute) {
  // The mask drops bit 7, which is blink and not part of the colour: 0x9F has background 1.
  return (attribute >> 4) & 7;
}

// A cell that shows nothing: a blank on black (blinking or not, whatever its foreground).
bool showsNothing(const TextCell& cell) {
  return isBlankCharacter(cell.character) && backgroundOf(cell.attribute) == 0;
}

// The columns of a row up to its last visible cell.
int visibleLength(const TextCells& cells, int row, TerminalStyle style) {
  const TextCell* r = rowStart(cells, row);
  int n = TEXT_COLUMNS;
  // Plain text has no background, so trailing blanks go whatever their colour. In the other style
  // a blank on a coloured background is visible and has to stay.
  if (style == TerminalStyle::Plain) {
    while (n > 0 && isBlankCharacter(r[n - 1].character)) --n;
  } else {
    while (n > 0 && showsNothing(r[n - 1])) --n;
  }
  return n;
}

// The CGA colour order is blue, green, red from bit 0; ANSI's is red, green, blue.
int ansiColour(int cga) {
  // Swaps bits 0 and 2 and keeps bit 1: blue 1 becomes 4, red 4 becomes 1, and 6 becomes 3.
  return (cga & 1) << 2 | (cga & 2) | (cga & 4) >> 2;
}

std::string sgrFor(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int fg = foreground < 8 ? 30 + ansiColour(foreground) : 90 + ansiColour(foreground & 7);
  const int bg = 40 + ansiColour(backgroundOf(attribute));
  // The leading 0 clears what the previous sequence set; without it blink would carry over to
  // cells that don't blink. Attribute 0x1E has foreground 14 and background 1 and gives 0;93;44.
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
  // cursorRow counts from 1, so cursorRow - 1 is the number of rows above the cursor. With the
  // last visible cell in row index 2 and the cursor on row 10, the result is max(3, 9) = 9. The
  // clamp turns a cursor row of 0 into no rows.
  return std::clamp(std::max(lastShown, cursorRow - 1), 0, TEXT_ROWS);
}

std::string renderTerminalRows(const TextCells& cells, int firstRow, int lastRow,
                               TerminalStyle style) {
  const auto& utf8 = utf8Table();
  std::string out;
  for (int row = std::max(firstRow, 0); row < std::min(lastRow, TEXT_ROWS); ++row) {
    const TextCell* r = rowStart(cells, row);
    const int length = visibleLength(cells, row, style);
    // An int, so that -1 differs from every attribute byte and the first cell always emits its
    // colours. In plain style it stays -1, which also leaves out the reset below.
    int attribute = -1;  // none emitted yet
    for (int col = 0; col < length; ++col) {
      if (style == TerminalStyle::Ansi && r[col].attribute != attribute) {
        attribute = r[col].attribute;
        out += sgrFor(r[col].attribute);
      }
      out += utf8[r[col].character];
    }
    // Reset before the line end, so no colour runs on into the terminal's next line.
    if (attribute >= 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::string_view cp437ToUtf8(uint8_t character) {
  return utf8Table()[character];
}

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
  // Catches 127 as well as the codes below 32. The glyphs of the low codes are not searched
  // either, so a heart, U+2665, has no byte here.
  if (codePoint < 128) return std::nullopt;  // control codes are keys, not text
  for (int i = 0; i < 128; ++i)
    if (CP437_HIGH[i] == codePoint) return static_cast<uint8_t>(128 + i);
  return std::nullopt;
}

std::string TerminalScreen::update(const TextCells& cells, int cursorRow) {
  int first = 0;
  while (first < rowsWritten_ && sameRow(shown_, cells, first)) ++first;
  // With 5 rows written, a change in row index 3 and a count of 6, rows 3 to 5 are rendered. The
  // text never moves the cursor up, so rewritten rows appear below the old ones.
  const int count = terminalRowCount(cells, cursorRow);
  std::string out = renderTerminalRows(cells, first, count, style_);
  shown_ = cells;
  // If the count falls below the unchanged rows, nothing is rendered and those rows still count as
  // written.
  rowsWritten_ = std::max(first, count);
  return out;
}

// ---- keys from a terminal

struct TerminalKeys::Saved {
  termios settings;
};

// Constructor and destructor are defined here because the unique_ptr needs the complete Saved
// type, which the header only declares.
TerminalKeys::TerminalKeys() = default;
TerminalKeys::~TerminalKeys() {
  restore();
}

bool TerminalKeys::available() {
  return isatty(STDIN_FILENO) == 1;
}

std::string TerminalKeys::readKey() {
  if (!available()) return "";
  // saved_ also tells whether raw mode is on. The copy is taken before the flags change, so
  // restore gets the original settings.
  if (!saved_) {
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return "";
    saved_ = std::make_unique<Saved>(Saved{settings});
    // No echo, no line editing, Enter as CR (13), and reads that never wait.
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Without ICRNL Enter stays 13 instead of turning into 10, and without IXON Ctrl-S and Ctrl-Q
    // arrive as keys. ISIG is left alone, so Ctrl-C still raises its signal.
    settings.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  }
  char bytes[16];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n <= 0) return "";
  return terminalBytesToKey(std::string_view(bytes, static_cast<size_t>(n)));
}

void TerminalKeys::restore() {
  if (!saved_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
  // Makes a second restore do nothing and lets the next readKey save the settings afresh and enter
  // raw mode again.
  saved_.reset();
}

std::string terminalBytesToKey(std::string_view bytes) {
  if (bytes.empty()) return "";
  // Cursor keys, Home and End are listed with both ESC [ and ESC O, since terminals send one or
  // the other depending on their cursor-key mode.
  static constexpr std::pair<std::string_view, uint8_t> SEQUENCES[] = {
      {"\x1b[A", 72},   {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},    {"\x1bOA", 72},
      {"\x1bOB", 80},   {"\x1bOC", 77},   {"\x1bOD", 75},   {"\x1b[H", 71},    {"\x1b[F", 79},
      {"\x1bOH", 71},   {"\x1bOF", 79},   {"\x1b[1~", 71},  {"\x1b[4~", 79},   {"\x1b[5~", 73},
      {"\x1b[6~", 81},  {"\x1b[2~", 82},  {"\x1b[3~", 83},  {"\x1bOP", 59},    {"\x1bOQ", 60},
      {"\x1bOR", 61},   {"\x1bOS", 62},   {"\x1b[15~", 63}, {"\x1b[17~", 64},  {"\x1b[18~", 65},
      {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68}, {"\x1b[23~", 133}, {"\x1b[24~", 134}};
  // The whole read has to equal a sequence. The result is two bytes, the first of them NUL, so
  // callers must go by its size and not treat it as a C string.
  for (const auto& [sequence, scanCode] : SEQUENCES)
    if (bytes == sequence) return std::string{'\0', static_cast<char>(scanCode)};
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == 127) return "\x08";  // the terminal's Backspace
  // One UTF-8 character: its code-page byte when it has one.
  if (first >= 0x80) {
    // The bytes C3 A9 decode to U+00E9, which stands at index 2 of the high table, so the key is
    // 130.
    const Utf8Step step = decodeUtf8Step(bytes);
    if (step.valid) {
      if (const auto byte = unicodeToCp437(step.codePoint))
        return std::string(1, static_cast<char>(*byte));
    }
  }
  // ASCII keys pass through as their own code, such as 13 for Enter or 27 for Escape alone.
  return std::string(1, bytes[0]);
}

}  // namespace xmas
