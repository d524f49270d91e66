/*
 * Binds the card's state to its platform and nests the step boundaries: both idle calls go through
 * cardPump, which handles window events before it polls the play event.
 */
#include "app/card.h"

#include "app/startup.h"

namespace xmas {

Card::Card(Platform& platform_, Surface& surface_, CardOptions options_)
    : platform(platform_),
      surface(surface_),
      options(std::move(options_)),
      musicQueue(platform_, playEvent) {
  // The surface keeps this pointer, so the platform must outlive its use.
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
