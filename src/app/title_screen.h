#pragma once

#include "app/card.h"

namespace xmas {

// The striped title screen with its panel and lettering, shown while the picture loads onto
// the hidden page 1; then "Ready ...", half a second, and the picture at once.
void showTitleScreen(Card& card);

}  // namespace xmas
