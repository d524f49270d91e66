/*
 * Checks numeric options against their ranges and gives the card its step boundaries. The step
 * functions nest: cardIdle and cardIdleUntil run cardPump first, so window events, a close request
 * and a due play event are handled before the platform idles. A close leaves through the exception
 * endProgram throws, so callers must let it pass.
 */
#include "app/card.h"

#include "app/startup.h"
#include "arithmetic/numbers.h"

namespace xmas {

std::optional<double> NumberOption::read(std::string_view text) const {
  const std::optional<double> value = readNumber(text, whole);
  // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused.
  if (!value || !(*value >= least && *value <= most)) return std::nullopt;
  return value;
}

std::string NumberOption::wants() const {
  const auto number = [](double v) {
    std::string text = std::to_string(v);
    // std::to_string gives six decimals: "60.000000" is cut to "60.", then loses its point.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  };
  return std::string(name) + " wants " + (whole ? "a whole number" : "a number") + " from " +
         number(least) + " to " + number(most);
}

Card::Card(Platform& platform_, Surface& surface_, CardOptions options_)
    : platform(platform_),
      surface(surface_),
      options(std::move(options_)),
      musicQueue(platform_, playEvent) {
  surface.platform = &platform;
}

void cardStep(Card& card) {
  pollEvents(card.playEvent);
}

void cardPump(Card& card) {
  card.platform.pumpEvents();
  if (card.platform.closeRequested()) endProgram(card);
  pollEvents(card.playEvent);
}

void cardIdle(Card& card) {
  cardPump(card);
  card.platform.idle();
}

void cardIdleUntil(Card& card, int64_t dueMicroseconds) {
  cardPump(card);
  card.platform.idleUntil(dueMicroseconds);
}

}  // namespace xmas
