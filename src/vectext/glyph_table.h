#pragma once
// The vector font: one draw-command string per printable character, drawn on a grid whose
// origin is the left end of the baseline, 12 units to the cap height and 16 units of advance.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace xmas {

constexpr uint8_t FIRST_GLYPH_CODE = 32;
constexpr uint8_t LAST_GLYPH_CODE = 126;
constexpr std::size_t GLYPH_COUNT = LAST_GLYPH_CODE - FIRST_GLYPH_CODE + 1;

// Entry i is the glyph of code FIRST_GLYPH_CODE + i, stored exactly as it is interpreted,
// blanks included.
using GlyphTable = std::array<std::string_view, GLYPH_COUNT>;
extern const GlyphTable GLYPH_TABLE;

// The glyph string of a code, or nothing for the control codes, 127 and above.
std::optional<std::string_view> glyphFor(uint8_t code);

// The glyph of a character of the words people write: the ASCII glyphs above, and beyond them
// Latin-1 and Latin Extended-A, Greek U+0386..U+03CE, Cyrillic U+0400..U+045F with Ґ and ґ,
// typographic punctuation, € and the card's symbols ♥ ★ ❄. Nothing for any other character.
std::optional<std::string_view> glyphForCharacter(char32_t character);

// Every character beyond ASCII that glyphForCharacter draws, in code order.
const std::vector<char32_t>& charactersBeyondAscii();

}  // namespace xmas
