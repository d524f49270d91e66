#include "backends/sdl/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "text/code_page_437.h"
#include "text/utf8.h"

namespace xmas {

struct TerminalKeys::Saved {
  termios settings;
};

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
    saved_ = std::make_unique<Saved>(Saved{settings});
    // No echo, no line editing, Enter as CR (13), and reads that never wait.
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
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
  saved_.reset();
}

std::string terminalBytesToKey(std::string_view bytes) {
  if (bytes.empty()) return "";
  static constexpr std::pair<std::string_view, uint8_t> SEQUENCES[] = {
      {"\x1b[A", 72},   {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},    {"\x1bOA", 72},
      {"\x1bOB", 80},   {"\x1bOC", 77},   {"\x1bOD", 75},   {"\x1b[H", 71},    {"\x1b[F", 79},
      {"\x1bOH", 71},   {"\x1bOF", 79},   {"\x1b[1~", 71},  {"\x1b[4~", 79},   {"\x1b[5~", 73},
      {"\x1b[6~", 81},  {"\x1b[2~", 82},  {"\x1b[3~", 83},  {"\x1bOP", 59},    {"\x1bOQ", 60},
      {"\x1bOR", 61},   {"\x1bOS", 62},   {"\x1b[15~", 63}, {"\x1b[17~", 64},  {"\x1b[18~", 65},
      {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68}, {"\x1b[23~", 133}, {"\x1b[24~", 134}};
  for (const auto& [sequence, scanCode] : SEQUENCES)
    if (bytes == sequence) return std::string{'\0', static_cast<char>(scanCode)};
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == 127) return "\x08";  // the terminal's Backspace
  // One UTF-8 character: its code-page byte when it has one.
  if (first >= 0x80) {
    const Utf8Step step = decodeUtf8Step(bytes);
    if (step.valid) {
      if (const auto byte = unicodeToCp437(step.codePoint))
        return std::string(1, static_cast<char>(*byte));
    }
  }
  return std::string(1, bytes[0]);
}

}  // namespace xmas
