#pragma once
// Accented letters: the base letter's own strokes with the accent drawn where the base's ink
// leaves room for it (above its top, centred on its ink; below its baseline).

#include <optional>
#include <string>
#include <string_view>

namespace xmas {

// The strokes of an accent drawn where it sits on base strokes, starting and ending at the
// origin so that the base's strokes can follow; nothing for a mark the font does not draw.
std::optional<std::string> accentStrokes(char32_t letter, char32_t mark,
                                         std::string_view baseStrokes);

// A spacing accent (¨ ´ ¯ ¸) on its own in the cell, or nothing for other characters.
std::optional<std::string> spacingAccentStrokes(char32_t character);

// The base letter an accent above is drawn on: i and j lose their dots.
char32_t baseUnderAccent(char32_t base, char32_t mark);

}  // namespace xmas
