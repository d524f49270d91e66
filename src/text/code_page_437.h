#pragma once
// Code page 437, the PC's character set: what the text screen's bytes show and what a typed
// character is as a key.

#include <cstdint>
#include <optional>
#include <string_view>

namespace xmas {

// The code-page-437 character of a cell byte as UTF-8 (NUL shows as a blank).
std::string_view cp437ToUtf8(uint8_t character);
// The code-page-437 byte for a Unicode code point, if it has one.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace xmas
