#pragma once
// The card as a recording, for hosts that make a video themselves (the card maker's page makes
// one with the browser's encoders). Side by side with the other backends:
//   display      every 1/fps s of card time, the shown page (or the text screen) to `frame`
//   pointer      present, never moved; keys: none
//   sound, tick  the headless card's virtual clock: 1 ms a pass of a waiting loop, the player
//                ticks at their own times, the speaker's samples to `sound` before each frame
//   files        the picture, from the bytes the host gives
//   full screen  no; outputs: none of its own
// The pages and samples are the headless card's for the same options, so a video made from
// them shows what `--headless --video` shows. No files, no threads, no wall clock: it builds
// for the browser as it does natively.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/platform.h"

namespace xmas {

struct RecordingOptions {
  int64_t untilMilliseconds = 60000;  // the run ends here, with status 0
  int framesPerSecond = 30;
  // Frame k shows the page at k / fps s; null while the text screen is shown.
  std::function<void(const DisplayView* page, int64_t frame)> frame;
  // The speaker at 48 kHz mono, in order and without gaps, always up to a frame's time first.
  std::function<void(std::span<const int16_t> samples)> sound;
  // The picture file's bytes, held in memory: the card reads them whatever name it opens.
  // Empty: there is no picture, and the card reports its picture file missing.
  std::string picture;
};

// Ends the run by throwing ProgramExit{0} at the end; whatever the callbacks throw ends it too.
std::unique_ptr<Platform> makeRecordingPlatform(const RecordingOptions& options);

}  // namespace xmas
