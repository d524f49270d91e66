#pragma once

#include <string>
#include <string_view>

#include "app/card.h"

namespace xmas {

// The striped title screen with its panel and lettering, shown while the picture loads onto
// the hidden page 1; then "Ready ...", half a second, and the picture at once.
void showTitleScreen(Card& card);

// The card's own words for the title's two lines (CardOptions::greeting and ::from) each fit
// the panel at size 2 at least, in characters the vector font draws; std::invalid_argument
// naming the option and the longest length that fits, or the character, otherwise.
void checkTitleLines(const CardOptions& options);

// How one line of the sender's words fits the title, for a maker that shows it while they type.
struct TitleLineFit {
  int size = 0;            // the size it is drawn at, 6 down to 2; 0 when it does not fit
  int charactersLeft = 0;  // how many more fit at the smallest size (below 0: too many)
  std::string missing;     // the characters the font cannot draw, each once, in order
};
enum class TitleLine { Greeting, From };
TitleLineFit fitTitleLine(TitleLine line, std::string_view text);

}  // namespace xmas
