/*
 * Plays the medley one phrase per call, keeping its place in the caller's CarolSequence.
 */
#include "music/carol_sequence.h"

#include "arithmetic/wrap16.h"
#include "common/errors.h"

namespace xmas {

std::string_view PhraseTable::phrase(int16_t step) const {
  if (step < 1 || step > PHRASE_STEPS) raise(ErrorCode::SubscriptOutOfRange);
  // Steps count from 1 and the array from 0: step 279 reads stringOfStep[278], which is 158, the
  // last string.
  return strings[stringOfStep[static_cast<std::size_t>(step - 1)]];
}

void playNextPhrase(CarolSequence& carols, MusicState& state, MusicQueue& queue) {
  carols.phraseCounter = add16(carols.phraseCounter, 1);
  if (carols.phraseCounter > PHRASE_STEPS) carols.phraseCounter = 1;
  // The mode stays in state, so the phrase after it does not wait for the music to nearly finish.
  playMusic(state, queue, "mb");
  playMusic(state, queue, PHRASE_TABLE.phrase(carols.phraseCounter));
  queue.platform.cardEvent(CardEvent::PhraseStep, carols.phraseCounter);
}

}  // namespace xmas
