#pragma once
// Where a glyph's strokes put ink, in grid units from its origin: measured by drawing it with
// the draw-command interpreter at size 4, where one unit is one pixel.

#include <string_view>

namespace xmas {

struct GlyphInk {
  bool empty = true;
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive; up is negative
};

GlyphInk measureInk(std::string_view strokes);

// The ink of a character's glyph (glyphForCharacter), measured once; empty for a character
// without one.
GlyphInk inkOfCharacter(char32_t character);

}  // namespace xmas
