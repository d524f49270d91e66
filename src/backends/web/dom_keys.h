#pragma once
// The browser's keyboard events as the card's keys: the DOM's key names to the PC's.

#include <emscripten/html5.h>

#include <string>

namespace xmas {

enum class KeyUse {
  Ignore,          // the browser's alone
  Card,            // the card's alone: the browser does nothing with it
  CardAndBrowser,  // the card's, and the browser keeps its shortcut
  Fullscreen,      // the page's full screen
};

struct WebKey {
  KeyUse use = KeyUse::Ignore;
  std::string key;  // as readKey() gives it to the card
};

// F11 stays the browser's own full screen; Alt+Enter is the page's.
WebKey translateKey(const EmscriptenKeyboardEvent& e);

}  // namespace xmas
