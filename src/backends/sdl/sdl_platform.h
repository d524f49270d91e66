#pragma once
// The card in a window: SDL2 video, pointer, keyboard, the audio callback as the player's
// tick, and the text screen on the terminal.
//
//   display      a resizable 4:3 window, at least 640 x 480, sharp scaling on the GPU or on
//                the CPU (only what the card drew), high DPI from the drawable size; nothing
//                drawn while minimised or unmapped
//   pointer      the system cursor; only real motion moves the driver's pointer (on X told
//                from geometry by the server's pointer position), geometry changes move the
//                cursor back over it; the cursor is moved only while it is over the window;
//                presses are never lost
//   keys         SDL key and text events
//   sound        SDL audio at 48 kHz mono, stream named for sound servers; a lost device hands
//                the tick to a timer thread, a new one takes it back; ALSA's own reports
//                silenced, the card's one line kept
//   tick         the audio callback, sample-exact; a timer thread without a device
//   full screen  F11 and Alt+Enter toggle it, --fullscreen starts in it
//   text screen  on the terminal the card was started from
//   waiting      idle sleeps until the next thing due or an event; stop signals end it promptly
//   outputs      --trace with real times. Not: shots, WAV or logs (headless only)
//   no display   one stderr line saying why, then the card's no-pointing-device screen
//   endings      a window destroyed under the card is a close request; a lost X display ends
//                the process with status 0 once the trace is written

#include <memory>
#include <string>

#include "platform/platform.h"

namespace xmas {

struct SdlOptions {
  bool fullscreen = false;
  bool mute = false;      // zeros to the device; the ticks still run
  std::string tracePath;  // the card's events with their real times; empty: none
};

// Initialises SDL video without opening a window: the window opens with the first showCard.
std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options);

}  // namespace xmas
