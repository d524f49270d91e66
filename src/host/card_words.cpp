/*
 * Turns two given lines into stored words, or into the first reason to refuse them. Each line
 * given goes through the title's own fitting and is then stored as titleWords returns it. The
 * shown lines are worked out from the stored ones on demand, so an empty field stays the mark of a
 * line not given.
 */
#include "host/card_words.h"

#include "app/title_screen.h"
#include "text/utf8.h"

namespace xmas::host {

namespace {

constexpr std::string_view DEFAULT_GREETING = "Merry Christmas";
constexpr std::string_view DEFAULT_FROM = "From Velmontra Labs!";

std::string letterName(char32_t c) {
  // Control characters have no visible form, so the message gives their number: a tab reads as
  // character 9.
  if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0))
    return "character " + std::to_string(static_cast<uint32_t>(c));
  return "\"" + encodeUtf8(c) + "\"";
}

std::optional<WordsRefusal> refusalOf(TitleLine line, std::string_view field,
                                      std::string_view text) {
  const LineFit fit = fitTitleLine(line, text);
  WordsRefusal r;
  r.field = std::string(field);
  // Checked first, because the later refusals quote letters and lengths of the decoded text.
  if (!fit.validUtf8) {
    r.code = "bad_request";
    r.message = r.field + ": the words are not valid UTF-8";
    return r;
  }
  if (!fit.missing.empty()) {
    r.code = "words_missing_letter";
    r.letter = encodeUtf8(fit.missing.front());
    r.message = r.field + ": the card's font has no " + letterName(fit.missing.front()) +
                " (it draws Latin, Greek and Cyrillic letters)";
    return r;
  }
  if (fit.size == 0) {
    const int length = static_cast<int>(titleWords(text).size());
    r.code = "words_too_long";
    // With 40 characters and charactersLeft at -5, fit is 35.
    r.fit = length + fit.charactersLeft;
    r.message = r.field + ": the words are too long for the title (" + std::to_string(length) +
                " characters; at most " + std::to_string(r.fit) + " fit)";
    return r;
  }
  return std::nullopt;
}

}  // namespace

std::string CardWords::shownGreeting() const {
  return greeting.empty() ? std::string(DEFAULT_GREETING) : greeting;
}

std::string CardWords::shownFrom() const {
  if (!from.empty()) return from;
  return greeting.empty() ? std::string(DEFAULT_FROM) : std::string();
}

WordsVerdict checkCardWords(std::optional<std::string_view> greeting,
                            std::optional<std::string_view> from) {
  WordsVerdict verdict;
  // An empty line is a line not given, as on the command line.
  const bool ownGreeting = greeting && !greeting->empty();
  const bool ownFrom = from && !from->empty();
  if (ownGreeting) {
    // A refusal returns at once, so a caller must look at refusal before words: when the second
    // line fails, words already holds the first.
    if ((verdict.refusal = refusalOf(TitleLine::Greeting, "greeting", *greeting))) return verdict;
    verdict.words.greeting = encodeUtf8(titleWords(*greeting));
  }
  if (ownFrom) {
    if ((verdict.refusal = refusalOf(TitleLine::From, "from", *from))) return verdict;
    verdict.words.from = encodeUtf8(titleWords(*from));
  }
  return verdict;
}

}  // namespace xmas::host
