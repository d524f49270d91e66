#pragma once
// The glyphs beyond ASCII that are drawn in their own strokes (symbols, letters without a
// base letter, Greek and Cyrillic), and the Greek and Cyrillic letters that share a Latin
// letter's strokes. The accented letters are composed from these in accented_glyphs.

#include <span>
#include <string_view>

namespace xmas {

struct DrawnGlyph {
  char32_t character;
  std::string_view strokes;
};

struct LookAlike {
  char32_t character;
  char32_t sameAs;
};

extern const std::span<const DrawnGlyph> DRAWN_GLYPH_TABLE;
extern const std::span<const LookAlike> LOOK_ALIKE_TABLE;

}  // namespace xmas
