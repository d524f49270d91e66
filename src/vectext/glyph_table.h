#pragma once
// The vector font: one draw-command string per printable character, drawn on a grid whose
// origin is the left end of the baseline, 12 units to the cap height and 16 units of advance.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace xmas
