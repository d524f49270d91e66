#pragma once
// SDL keyboard events as the card's key results: one character code, or 0 and a PC scan code.
// Printable text comes from text-input events (so Shift, Caps Lock and the keyboard layout
// apply); key-down events give the keys that type no text. A key that types text is left to
// its text event, so no key is delivered twice.

#include <SDL_keyboard.h>

#include <string>
#include <string_view>
#include <vector>

namespace xmas {

enum class KeyOutcome {
  None,              // no key result, or its text event delivers it
  Key,               // `key` holds the result
  ToggleFullscreen,  // F11, Alt+Enter: the window's own, never the card's
};

struct KeyTranslation {
  KeyOutcome outcome = KeyOutcome::None;
  std::string key;
};

KeyTranslation translateKeyDown(SDL_Keycode sym, uint16_t modifiers);

// The keys of a text-input event (UTF-8): one code-page-437 character each; characters the
// code page lacks give nothing.
std::vector<std::string> translateTextInput(std::string_view utf8);

}  // namespace xmas
