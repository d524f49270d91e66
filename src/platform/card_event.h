#pragma once
// The card's events, as the trace and the headless pass shots name them.

namespace xmas {

enum class CardEvent {
  SnowPass,    // value: the pass number that just ended (1, 2, ...)
  MenuOpened,  // value: 0
  MenuChoice,  // value: the MenuChoice
  PhraseStep,  // value: the phrase step queued
};

}  // namespace xmas
