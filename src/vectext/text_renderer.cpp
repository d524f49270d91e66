#include "vectext/text_renderer.h"

#include <string>

#include "arithmetic/wrap16.h"
#include "display/primitives.h"
#include "vectext/draw_commands.h"
#include "vectext/glyph_table.h"

namespace xmas {

namespace {

// "c<colour> s<size>". No sign is written for the colour: it goes in as the low 8 bits of its
// magnitude (-4 gives "c4"), the only part the colour command uses, so that a colour of five
// digits cannot end the number early and fail the prefix; the size keeps its sign, so a
// negative size fails like any other outside 1..255.
std::string textPrefix(int16_t colour, int16_t size) {
  const int magnitude = colour < 0 ? -int{colour} : int{colour};
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of operator+.
  std::string prefix = "c";
  prefix += std::to_string(magnitude & 0xFF);
  prefix += " s";
  prefix += std::to_string(size);
  return prefix;
}

// Reading the origin's pixel and writing it back moves the pen there, fractions one half,
// without changing the picture.
void placePenAt(Surface& surface, int16_t x, int16_t y) {
  setPixel(surface, x, y, getPixel(surface, x, y));
}

// The same steps for every kind of text: each character's glyph from `glyphOf`, drawn at its
// origin, one advance apart.
template <typename Text, typename GlyphOf>
void drawGlyphs(Surface& surface, int16_t x, int16_t y, int16_t colour, int16_t size,
                const Text& text, GlyphOf glyphOf) {
  const std::string prefix = textPrefix(colour, size);
  drawCommands(surface, prefix);
  const int16_t step = mul16(size, 4);
  int16_t cx = x;
  for (const auto character : text) {
    placePenAt(surface, cx, y);
    drawCommands(surface, prefix);
    if (const auto glyph = glyphOf(character)) drawCommands(surface, *glyph);
    cx = add16(cx, step);
  }
  drawCommands(surface, "s4");
}

}  // namespace

void drawText(Surface& surface, int16_t x, int16_t y, int16_t colour, int16_t size,
              std::string_view text) {
  drawGlyphs(surface, x, y, colour, size, text,
             [](char character) { return glyphFor(static_cast<uint8_t>(character)); });
}

void drawWords(Surface& surface, int16_t x, int16_t y, int16_t colour, int16_t size,
               std::u32string_view words) {
  drawGlyphs(surface, x, y, colour, size, words, glyphForCharacter);
}

}  // namespace xmas
