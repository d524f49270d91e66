#pragma once
// What a phone's keyboard adds to words and the card's font has no use for: variation
// selectors ask for a character's text or emoji look, and the heavy heart is the heart an
// emoji keyboard offers. Every host reads words through this, so the command line, the page
// and the card host agree on what a greeting is.

#include <string>
#include <string_view>

namespace xmas {

// A variation selector (U+FE00..U+FE0F, U+E0100..U+E01EF): a request for a look, not a
// character of its own.
bool isVariationSelector(char32_t c);

// The words without variation selectors, and U+2764 HEAVY BLACK HEART as U+2665, the heart the
// font draws.
std::u32string withoutPresentationForms(std::u32string_view text);

}  // namespace xmas
