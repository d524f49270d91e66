#pragma once
// Text in the vector font: each character's glyph string interpreted with the pen placed at
// the character's origin, in the text's colour and at its size as the pen scale.

#include <cstdint>
#include <string_view>

#include "display/surface.h"

namespace xmas {

// (x, y) is the left end of the first character's baseline; every character, drawn or not,
// advances by size * 4 pixels. Afterwards the pen colour is the text colour and the scale 4.
void drawText(Surface& surface, int16_t x, int16_t y, int16_t colour, int16_t size,
              std::string_view text);

// The same for the words people write, one code point per character, in the wider font of
// glyphForCharacter; a character without a glyph advances without drawing.
void drawWords(Surface& surface, int16_t x, int16_t y, int16_t colour, int16_t size,
               std::u32string_view words);

}  // namespace xmas
