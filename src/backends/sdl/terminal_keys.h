#pragma once
// The keyboard of the terminal the card was started from, read while the window is closed and
// the text screen is shown there.

#include <memory>
#include <string>
#include <string_view>

namespace xmas {

// Single keys from standard input while it is a terminal: raw mode from the first read until
// restore() or destruction. A key is one character code, or 0 and a PC scan code for the
// cursor, editing and function keys that reach the terminal as escape sequences.
class TerminalKeys {
 public:
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  static bool available();  // standard input is a terminal
  std::string readKey();    // never waits; "" when no key is waiting
  void restore();

 private:
  struct Saved;  // the terminal's settings before raw mode
  std::unique_ptr<Saved> saved_;
};

// What one read from a terminal holds as a key ("\x1b[A" is up).
std::string terminalBytesToKey(std::string_view bytes);

}  // namespace xmas
