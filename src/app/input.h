#pragma once
// The pointer driver calls and the keyboard read.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace xmas {

// Buttons as -1 (down) or 0; x, y the driver's position plus 1.
struct MouseState {
  int16_t left = 0;
  int16_t right = 0;
  int16_t x = 0;
  int16_t y = 0;
};

// Hands the four words to the driver and takes back what it left in them.
void mouseCall(Platform& platform, uint16_t& w1, uint16_t& w2, uint16_t& w3, uint16_t& w4);
// -1 when a driver answers, 0 when not.
int16_t mouseReset(Platform& platform);
void mouseShow(Platform& platform);
void mouseHide(Platform& platform);
MouseState mouseStatus(Platform& platform);
void mouseMoveTo(Platform& platform, int16_t x, int16_t y);

// "" when no key is waiting, else one key: its character code, or 0 and its scan code.
std::string readKey(Platform& platform);
std::string upperCaseKey(std::string_view key);

}  // namespace xmas
