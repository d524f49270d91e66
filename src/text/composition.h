#pragma once
// Canonical composition (Unicode's NFC) for the letters the card's font draws: a base letter
// followed by combining marks becomes the one precomposed letter, whichever way the words were
// typed ("e" + U+0308 is "ë").

#include <optional>
#include <string>
#include <string_view>

namespace xmas {

// A precomposed letter as its base and one combining mark; the base may itself be composed
// (U+0390 is U+03CA and an acute).
struct Decomposition {
  char32_t base;
  char32_t mark;
};

// The canonical decomposition of a letter the composition table holds, or nothing.
std::optional<Decomposition> decompositionOf(char32_t letter);

// The canonical combining class of the marks the table uses (0 for every other character).
int combiningClass(char32_t c);

// The text in composed form, as far as the table reaches: marks in canonical order, then each
// mark joined with the letter before it where a precomposed letter exists and nothing blocks.
std::u32string composeCanonical(std::u32string_view text);

}  // namespace xmas
