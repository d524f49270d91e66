#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/card.h"

namespace xmas {

// The striped title screen with its panel and lettering, shown while the picture loads onto
// the hidden page 1; then "Ready ...", half a second (longer while the title's words are held:
// a key or a click ends that early), and the picture at once.
void showTitleScreen(Card& card);

// The title page as the card shows it once its picture has loaded ("Ready ..."), with these
// words (empty as CardOptions::greeting and ::from are for the card's own), drawn on page 0 of
// the surface and shown there, by a caller with no platform: a host's link preview of a card.
// Words checkTitleLines refuses throw as it does; drawableTitleLine makes any words drawable.
void drawTitlePage(Surface& surface, std::string_view greeting, std::string_view from);

enum class TitleLine { Greeting, From };

// How words fit a title line: what the card maker shows while they are typed.
struct LineFit {
  int16_t size = 0;        // the size they are drawn at, 6 down to 2; 0 when too long even at 2
  int charactersLeft = 0;  // how many more characters fit at size 2 (negative: too many)
  std::u32string missing;  // the characters the font lacks, each once, in order
  bool validUtf8 = true;
};

// The fitting rule for UTF-8 words on a title line, as the title screen applies it: the
// largest size from 6 down to 2 at which every layer's ink, accents above the cell included,
// stays inside the panel.
LineFit fitTitleLine(TitleLine line, std::string_view utf8);

// The words as the title reads them: UTF-8 (an ill-formed byte as U+FFFD) without variation
// selectors and with the emoji keyboard's heart as the font's (text/presentation.h), in
// composed form, a no-break space as a space and soft hyphens dropped.
std::u32string titleWords(std::string_view utf8);

// For a host that cannot refuse words: each character the font lacks becomes "?", and words
// too long even at size 2 are cut after the last word that fits. Each change is told in
// `notes`, one line each.
std::string drawableTitleLine(TitleLine line, std::string_view utf8,
                              std::vector<std::string>& notes);

// How long the title stays at least, from when its words are drawn; 0 for the card's own
// timing.
float titleHoldSeconds(const CardOptions& options);

// The card's own words for the title's two lines (CardOptions::greeting and ::from) each fit
// the panel at size 2 at least, in well-formed UTF-8 and characters the vector font draws;
// UsageError naming the option and the longest length that fits, or the character,
// otherwise.
void checkTitleLines(const CardOptions& options);

}  // namespace xmas
