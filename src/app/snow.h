#pragma once
// The running card: snowflakes falling over the picture, the music, and the menu on demand.

#include "app/card.h"

namespace xmas {

// The flake table, the music started, the flakes placed and the first reference position.
void startSnowAndMusic(Card& card);
void initFlakes(Card& card);
// Moves every flake by its speed and draws it as a shaded 2 x 2 dot on the active page.
void stepFlakes(Card& card);
// Runs the snow passes for ever; ends only through endProgram.
[[noreturn]] void runMainLoop(Card& card);

}  // namespace xmas
