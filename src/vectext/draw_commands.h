#pragma once
// The turtle-style pen language: one-letter commands that move the surface's current point
// over the active page, drawing a solid line in drawColor for each move.

#include <cstddef>
#include <string_view>

#include "display/surface.h"
#include "scanner/command_scanner.h"

namespace xmas {

// How deep "X" substrings may nest inside the string given to drawCommands; one more is
// "Out of stack space".
constexpr std::size_t MAX_DRAW_NESTING = 16;

// Interprets text left to right with the surface's pen. A fault raises its error where it is
// found; whatever the commands before it drew and set stays. "X" and "=" reach the caller's
// variables through resolver; without one they are "Illegal function call".
void drawCommands(Surface& surface, std::string_view text,
                  const VariableResolver* resolver = nullptr);

}  // namespace xmas
