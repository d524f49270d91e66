#pragma once
// The reading rules shared by music strings and draw-command strings: blanks and tabs skipped
// everywhere (even between digits), a..z folded to upper case, numbers with chained signs,
// the "=" variable reference and at most five digits, 16-bit and wrapping, ";" consumed after
// a number and "," put back. Substrings of "X" nest on the scanner's own stack.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace xmas {

// A program variable that a command string refers to: a type code (2 integer, 3 string,
// 4 single, 8 double) and a 16-bit address, as the three bytes after "=" or "X" give them.
using VariableValue = std::variant<int16_t, float, double, std::string>;
using VariableResolver =
    std::function<std::optional<VariableValue>(uint8_t type, uint16_t address)>;

class CommandScanner {
 public:
  // text must outlive the scanner. Without a resolver, references are "Illegal function call".
  explicit CommandScanner(std::string_view text, const VariableResolver* resolver = nullptr);

  // The next character of the innermost string, blanks skipped, a..z folded; nullopt at the
  // end of the innermost string.
  std::optional<char> fetch();
  // Puts the last fetched character back (only one level of put-back is needed).
  void putBack();

  // Drops exhausted substrings; false when every string, the outermost included, is done.
  bool nextCommandAvailable();

  // Reading position of the innermost string, for a command to be read again.
  struct Mark {
    std::size_t depth = 0;
    std::size_t position = 0;
  };
  Mark mark() const;
  void reset(Mark mark);

  // After a command letter: nullopt when the string ends there or a letter A..Z follows (put
  // back); otherwise the number read from that character (explicit, 0 without digits).
  std::optional<int16_t> readOptionalNumber();
  // A number read from the character c already fetched: signs, "=", or digits.
  int16_t readNumberFrom(char c);
  // Digits only, starting with the next character; digits is how many were read.
  struct Digits {
    int16_t value = 0;
    int digits = 0;
  };
  Digits readDigits();

  // The three raw bytes of a variable reference (no blanks skipped), resolved.
  VariableValue readReference();
  // Pushes the text of an "X" reference; depth() counts the strings, the outermost being 1.
  void pushSubstring(std::string text);
  std::size_t depth() const { return frames_.size(); }

 private:
  struct Frame {
    std::string_view text;
    std::size_t position = 0;
  };
  Frame& top() { return frames_.back(); }
  const Frame& top() const { return frames_.back(); }
  Digits digitsFrom(std::optional<char> first);
  int16_t referencedNumber();

  std::deque<std::string> substrings_;  // storage for pushed texts (stable addresses)
  std::deque<Frame> frames_;
  const VariableResolver* resolver_;
  std::size_t lastFetchStart_ = 0;
};

}  // namespace xmas
