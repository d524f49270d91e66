#pragma once
// A card's two lines as the command line's --greeting and --from take them: the card's own
// rules (UTF-8, composed form, the font's letters, the fitting rule), applied by the card's
// own code.

#include <optional>
#include <string>
#include <string_view>

namespace xmas::host {

struct WordsRefusal {
  std::string code;     // words_missing_letter, words_too_long, bad_request
  std::string field;    // greeting or from
  std::string message;  // in English
  std::string letter;   // words_missing_letter: the character, as UTF-8
  int fit = 0;          // words_too_long: how many characters fit
};

// The lines given, as the title draws them (composed UTF-8); empty when not given, so that
// the card shows its own line there, as without the option.
struct CardWords {
  std::string greeting;
  std::string from;

  // What the title shows: no greeting is "Merry Christmas", and no second line is "From
  // Velmontra Labs!" without a greeting and empty with one.
  std::string shownGreeting() const;
  std::string shownFrom() const;
};

// The words, or why they are refused; a missing or empty line is not given.
struct WordsVerdict {
  CardWords words;
  std::optional<WordsRefusal> refusal;
};
WordsVerdict checkCardWords(std::optional<std::string_view> greeting,
                            std::optional<std::string_view> from);

}  // namespace xmas::host
