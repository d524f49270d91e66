#pragma once

#include "app/card.h"

namespace xmas {

// The striped title screen with its panel and lettering, shown while the picture loads onto
// the hidden page 1; then "Ready ...", half a second, and the picture at once.
void showTitleScreen(Card& card);

// The card's own words for the title's two lines (CardOptions::greeting and ::from) each fit
// the panel at size 2 at least, in characters the vector font draws; std::invalid_argument
// naming the option and the longest length that fits, or the character, otherwise.
void checkTitleLines(const CardOptions& options);

}  // namespace xmas
