/*
 * Finds a glyph's ink box by drawing its strokes on a scratch page and scanning 30 pixels each way
 * from the origin for non-zero pixels.
 */
#include "vectext/glyph_ink.h"

#include <algorithm>
#include <memory>

#include "display/primitives.h"
#include "display/surface.h"
#include "vectext/draw_commands.h"

namespace xmas {

namespace {

// The origin on the scratch page, with room for every glyph's reach around it.
constexpr int16_t ORIGIN_X = 40, ORIGIN_Y = 40, REACH = 30;

}  // namespace

GlyphInk measureInk(std::string_view strokes) {
  auto scratch = std::make_unique<Surface>();
  Surface& s = *scratch;
  setCardScreen(s, 0, 0);
  // Colour 0 keeps the starting pixel from counting as ink.
  setPixel(s, ORIGIN_X, ORIGIN_Y, 0);
  drawCommands(s, "c15 s4");
  drawCommands(s, strokes);
  GlyphInk ink;
  for (int y = ORIGIN_Y - REACH; y <= ORIGIN_Y + REACH; ++y) {
    for (int x = ORIGIN_X - REACH; x <= ORIGIN_X + REACH; ++x) {
      if (getPixel(s, static_cast<int16_t>(x), static_cast<int16_t>(y)) == 0) continue;
      const int ux = x - ORIGIN_X, uy = y - ORIGIN_Y;
      if (ink.empty) {
        // The first inked pixel replaces the zero box; widening that box instead would pull the
        // origin into glyphs that do not touch it.
        ink = {false, ux, uy, ux, uy};
        continue;
      }
      ink.left = std::min(ink.left, ux);
      ink.right = std::max(ink.right, ux);
      ink.top = std::min(ink.top, uy);
      ink.bottom = std::max(ink.bottom, uy);
    }
  }
  return ink;
}

}  // namespace xmas
