/*
 * Looks up the strokes and the ink of a character, building everything beyond ASCII once, on first
 * use. ASCII codes go straight to the glyph table; the rest come from one map filled in stages:
 * drawn glyphs, look-alikes, spacing accents, then letters composed of a base and an accent.
 * Look-alikes and composed letters read what earlier stages stored, so the order matters. The ink
 * boxes and the sorted character list are derived from the same finished map.
 */
#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/composition.h"
#include "vectext/accented_glyphs.h"
#include "vectext/drawn_glyphs.h"
#include "vectext/glyph_ink.h"
#include "vectext/glyph_table.h"

namespace xmas {

namespace {

using GlyphMap = std::unordered_map<char32_t, std::string>;

std::optional<std::string_view> storedGlyph(const GlyphMap& glyphs, char32_t character) {
  if (character >= FIRST_GLYPH_CODE && character <= LAST_GLYPH_CODE)
    return glyphFor(static_cast<uint8_t>(character));
  const auto found = glyphs.find(character);
  if (found == glyphs.end()) return std::nullopt;
  return found->second;
}

// A precomposed letter whose base (itself perhaps precomposed) and accent the font draws.
std::optional<std::string> composedGlyph(const GlyphMap& glyphs, char32_t letter) {
  const auto parts = decompositionOf(letter);
  if (!parts) return std::nullopt;
  const char32_t base = baseUnderAccent(parts->base, parts->mark);
  std::optional<std::string> baseStrokes;
  if (const auto stored = storedGlyph(glyphs, base)) {
    baseStrokes = std::string(*stored);
  } else {
    // Composed letters are not in the map yet while this runs, so a composed base is worked out
    // again by recursion, which ends at a stored glyph or a letter without a decomposition.
    baseStrokes = composedGlyph(glyphs, base);
  }
  if (!baseStrokes) return std::nullopt;
  const auto accent = accentStrokes(letter, parts->mark, *baseStrokes);
  if (!accent) return std::nullopt;
  return *accent + *baseStrokes;
}

GlyphMap buildGlyphs() {
  GlyphMap glyphs;
  for (const DrawnGlyph& g : DRAWN_GLYPH_TABLE) glyphs.emplace(g.character, g.strokes);
  // Each sameAs must be ASCII or already drawn: 0x0413 copies 0x0393, stored by the loop above.
  for (const LookAlike& l : LOOK_ALIKE_TABLE)
    glyphs.emplace(l.character, std::string(*storedGlyph(glyphs, l.sameAs)));
  for (const char32_t c : {U'\u00A8', U'\u00AF', U'\u00B4', U'\u00B8'})
    glyphs.emplace(c, *spacingAccentStrokes(c));
  GlyphMap composed;
  for (char32_t c = 0x00C0; c <= 0x0491; ++c) {
    // A letter with strokes of its own, such as 0x00C6, keeps them.
    if (glyphs.count(c) != 0) continue;
    if (auto strokes = composedGlyph(glyphs, c)) composed.emplace(c, std::move(*strokes));
  }
  glyphs.merge(composed);
  return glyphs;
}

const GlyphMap& allGlyphs() {
  static const GlyphMap glyphs = buildGlyphs();
  return glyphs;
}

}  // namespace

// The view stays valid for the rest of the program, since the map behind it is static and never
// changes.
std::optional<std::string_view> glyphForCharacter(char32_t character) {
  return storedGlyph(allGlyphs(), character);
}

GlyphInk inkOfCharacter(char32_t character) {
  static const std::unordered_map<char32_t, GlyphInk> inks = [] {
    std::unordered_map<char32_t, GlyphInk> all;
    for (char32_t c = FIRST_GLYPH_CODE; c <= LAST_GLYPH_CODE; ++c)
      all.emplace(c, measureInk(*glyphFor(static_cast<uint8_t>(c))));
    for (const auto& [c, strokes] : allGlyphs()) all.emplace(c, measureInk(strokes));
    return all;
  }();
  const auto found = inks.find(character);
  return found == inks.end() ? GlyphInk{} : found->second;
}

const std::vector<char32_t>& charactersBeyondAscii() {
  static const std::vector<char32_t> characters = [] {
    std::vector<char32_t> all;
    for (const auto& entry : allGlyphs()) all.push_back(entry.first);
    std::sort(all.begin(), all.end());
    return all;
  }();
  return characters;
}

}  // namespace xmas
