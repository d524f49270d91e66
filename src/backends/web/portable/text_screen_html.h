#pragma once
// The text screen the card leaves, as the page shows it: the characters as text, each run of
// one attribute a span whose classes (the page's style sheet) give its colours.

#include <string>

#include "machine/machine_shape.h"

namespace xmas_web {

// One line per row; a span per run of cells with one attribute, of the classes "fN" (the
// foreground, 0..15), "bN" (the background, 0..7) and "blink" (bit 7). The characters are the
// code page's, in UTF-8, with <, > and & as HTML entities.
std::string textScreenHtml(const xmas::TextCells& cells);

}  // namespace xmas_web
