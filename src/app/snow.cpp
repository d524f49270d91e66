#include "app/snow.h"

#include <algorithm>

#include "app/input.h"
#include "app/menu.h"
#include "app/startup.h"
#include "app/timing.h"
#include "display/primitives.h"
#include "music/carol_sequence.h"
#include "music/music_interpreter.h"

namespace xmas {

void startSnowAndMusic(Card& card) {
  cardStep(card);
  card.flakes = FlakeTable{};
  cardStep(card);
  armPlayEvent(card.playEvent, 1,
               [&card] { playNextPhrase(card.carols, card.musicState, card.musicQueue); });
  cardStep(card);
  playEventOn(card.playEvent);
  cardStep(card);
  // Five short rests start the chain of play events: the first fires as the fifth begins.
  playMusic(card.musicState, card.musicQueue, "mbp32p32p32p32p32");
  card.carols.phraseCounter = 0;
  initFlakes(card);
  cardStep(card);
  const MouseState m = mouseStatus(card.platform);
  card.referenceX = m.x;
  card.referenceY = m.y;
}

void initFlakes(Card& card) {
  for (int i = 1; i <= FLAKE_COUNT; ++i) {
    cardStep(card);
    Flake& f = card.flakes[i];
    f.x = randomCoordinate(card.random, 640);
    f.y = randomCoordinate(card.random, 350);
    f.speed = randomCoordinate(card.random, 5);
  }
}

void stepFlakes(Card& card) {
  Surface& s = card.surface;
  for (int i = 1; i <= FLAKE_COUNT; ++i) {
    cardStep(card);
    Flake& f = card.flakes[i];
    f.y = static_cast<int16_t>(f.y + f.speed);
    if (f.y > 350) {
      f.y = 0;
      f.x = randomCoordinate(card.random, 640);  // a fresh column; the speed stays
    }
    const auto x1 = static_cast<int16_t>(f.x + 1);
    const auto above = static_cast<int16_t>(f.y - 1);
    setPixel(s, x1, above, 0);
    setPixel(s, f.x, above, 8);
    setPixel(s, x1, f.y, 7);
    setPixel(s, f.x, f.y, 15);
  }
}

namespace {

struct PassClock {
  int64_t nextAt = 0;
  int64_t slack = 0;  // the platform's, when the loop last slept
};

// Waits until the next pass is due. A late pass starts the schedule afresh rather than racing
// to catch up, unless it was late by the slack the platform gave: those passes run back to back.
void paceSnow(Card& card, PassClock& clock) {
  const int fps = card.options.passesPerSecond;
  if (fps <= 0) {  // unpaced: a pass every millisecond at most
    cardIdleUntil(card, card.platform.steadyMicroseconds() + 1000);
    return;
  }
  const int64_t interval = 1000000 / fps;
  clock.nextAt += interval;
  int64_t now = card.platform.steadyMicroseconds();
  if (now - clock.nextAt > interval + clock.slack) clock.nextAt = now;
  while (now < clock.nextAt) {
    clock.slack = std::max<int64_t>(0, card.platform.passSlackMicroseconds());
    cardIdleUntil(card, clock.nextAt + clock.slack);
    now = card.platform.steadyMicroseconds();
  }
}

void actOnMenu(Card& card) {
  Platform& p = card.platform;
  cardStep(card);
  mouseShow(p);
  p.cardEvent(CardEvent::MenuOpened, 0);
  const MenuChoice choice = runMenu(card);
  p.cardEvent(CardEvent::MenuChoice, choice);
  cardStep(card);
  switch (choice) {
    case MENU_EXIT_PROGRAM:
      endProgram(card);
    case MENU_STOP_MUSIC:
      playEventStop(card.playEvent);
      break;
    case MENU_RESUME_MUSIC:
      playEventOn(card.playEvent);
      break;
    case MENU_CANCEL:
      break;
  }
  cardStep(card);
  mouseHide(p);
  cardStep(card);
  // The reference is taken before the pause, so a pointer moved during it opens the menu again.
  const MouseState m = mouseStatus(p);
  card.referenceX = m.x;
  card.referenceY = m.y;
  waitSeconds(card, 1.0f);
}

}  // namespace

void runMainLoop(Card& card) {
  Platform& p = card.platform;
  PassClock clock{.nextAt = p.steadyMicroseconds()};
  for (;;) {
    cardPump(card);
    const std::string key = readKey(p);
    cardStep(card);
    const MouseState m = mouseStatus(p);
    int16_t x1 = m.x;
    const int16_t y1 = m.y;
    cardStep(card);
    if (!key.empty()) x1 = static_cast<int16_t>(x1 + 1);  // a pending key counts as a move
    cardStep(card);
    copyPage(card.surface, 1, 0);
    stepFlakes(card);
    p.cardEvent(CardEvent::SnowPass, ++card.passNumber);
    cardStep(card);
    if (x1 != card.referenceX || y1 != card.referenceY) {
      actOnMenu(card);
      clock.nextAt = p.steadyMicroseconds();
      continue;
    }
    paceSnow(card, clock);
  }
}

}  // namespace xmas
