#pragma once
// The card in a window: SDL2 video, pointer, keyboard, the audio callback as the player's
// tick, and the text screen on the terminal.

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
