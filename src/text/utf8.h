#pragma once
// UTF-8, the one way text from outside becomes code points: command-line words, the page's
// address, typed characters, and the terminal's bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xmas {

// One code point read from the front of some bytes. length is how many bytes it took (at least
// one, so a reader always moves on); valid is false for a byte that does not begin a well-formed
// sequence (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, cut short),
// and then the code point is U+FFFD and length 1.
struct Utf8Step {
  char32_t codePoint = 0;
  std::size_t length = 1;
  bool valid = false;
};

constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// The code point that begins `bytes`; `bytes` must not be empty.
Utf8Step decodeUtf8Step(std::string_view bytes);

// The whole text as code points, or nothing when any of it is not well-formed UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);

// The text as code points, each ill-formed byte read as U+FFFD.
std::u32string decodeUtf8Lenient(std::string_view bytes);

// The one code point that is the whole text, or nothing (empty, more than one, ill-formed).
std::optional<char32_t> singleCodePoint(std::string_view bytes);

std::string encodeUtf8(char32_t codePoint);
std::string encodeUtf8(std::u32string_view text);

}  // namespace xmas
