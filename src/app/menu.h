#pragma once
// The pop-up menu of four buttons over the snow.

#include <cstdint>

#include "app/card.h"

namespace xmas {

enum MenuChoice : int16_t {
  MENU_EXIT_PROGRAM = 0,
  MENU_CANCEL = 1,
  MENU_STOP_MUSIC = 2,
  MENU_RESUME_MUSIC = 3,
};

// Saves what it covers, waits for a key or a click on a button, shows the button pressed,
// restores the screen exactly and returns the choice. Expects the pointer shown.
MenuChoice runMenu(Card& card);

}  // namespace xmas
