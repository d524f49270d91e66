/*
 * Turns what the terminal sends into single PC keys. The first readKey on a terminal saves its
 * settings and switches it to raw mode, and each call then makes one read and hands the bytes to
 * terminalBytesToKey. The saved settings double as the raw-mode flag, which restore and the
 * destructor use to put the terminal back.
 */
#include "backends/sdl/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "machine/pc_keys.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace xmas {

struct TerminalKeys::Saved {
  termios settings;
};

// Defined here, where Saved is complete, because the unique_ptr needs the full type to delete it.
TerminalKeys::TerminalKeys() = default;
TerminalKeys::~TerminalKeys() {
  restore();
}

bool TerminalKeys::available() {
  return isatty(STDIN_FILENO) == 1;
}

std::string TerminalKeys::readKey() {
  if (!available()) return "";
  if (!saved_) {
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return "";
    // Copied before the edits below, so restore gets the untouched settings.
    saved_ = std::make_unique<Saved>(Saved{settings});
    // No echo, no line editing, Enter as CR (13), and reads that never wait.
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Without IXON, Ctrl+S and Ctrl+Q arrive as keys instead of pausing output.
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
  // Makes a second restore do nothing and lets a later readKey enter raw mode again.
  saved_.reset();
}

std::string terminalBytesToKey(std::string_view bytes) {
  if (bytes.empty()) return "";
  // The escape sequences of the keys that type no character, by their PC key names.
  static constexpr std::pair<std::string_view, std::string_view> SEQUENCES[] = {
      {"\x1b[A", "up"},    {"\x1b[B", "down"}, {"\x1b[C", "right"}, {"\x1b[D", "left"},
      {"\x1bOA", "up"},    {"\x1bOB", "down"}, {"\x1bOC", "right"}, {"\x1bOD", "left"},
      {"\x1b[H", "home"},  {"\x1b[F", "end"},  {"\x1bOH", "home"},  {"\x1bOF", "end"},
      {"\x1b[1~", "home"}, {"\x1b[4~", "end"}, {"\x1b[5~", "pgup"}, {"\x1b[6~", "pgdn"},
      {"\x1b[2~", "ins"},  {"\x1b[3~", "del"}, {"\x1bOP", "f1"},    {"\x1bOQ", "f2"},
      {"\x1bOR", "f3"},    {"\x1bOS", "f4"},   {"\x1b[15~", "f5"},  {"\x1b[17~", "f6"},
      {"\x1b[18~", "f7"},  {"\x1b[19~", "f8"}, {"\x1b[20~", "f9"},  {"\x1b[21~", "f10"},
      {"\x1b[23~", "f11"}, {"\x1b[24~", "f12"}};
  // The whole read must match, so a lone Esc falls through and returns as character 27.
  for (const auto& [sequence, name] : SEQUENCES)
    if (bytes == sequence) return *pcKeyResult(name);
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == 127) return *pcKeyResult("backspace");  // the terminal's DEL
  // One UTF-8 character: its code-page byte when it has one.
  if (first >= 0x80) {
    const Utf8Step step = decodeUtf8Step(bytes);
    if (step.valid) {
      // For example, C3 A9 decodes to U+00E9, which is byte 0x82 in code page 437.
      if (const auto byte = unicodeToCp437(step.codePoint))
        return std::string(1, static_cast<char>(*byte));
    }
  }
  return std::string(1, bytes[0]);
}

}  // namespace xmas
