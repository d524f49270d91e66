// SDL key events as key results: character codes, 0 and a scan code, text, and the keys the
// window keeps for itself.

#include "backends/sdl/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmas {
namespace {

std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

TEST(KeyTranslation, KeysWithoutTextGiveTheirResult) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    std::string key;
  };
  for (const Case& c :
       {Case{SDLK_ESCAPE, KMOD_NONE, "\x1b"},     Case{SDLK_RETURN, KMOD_NONE, "\r"},
        Case{SDLK_KP_ENTER, KMOD_NONE, "\r"},     Case{SDLK_BACKSPACE, KMOD_NONE, "\b"},
        Case{SDLK_TAB, KMOD_NONE, "\t"},          Case{SDLK_UP, KMOD_NONE, scan(72)},
        Case{SDLK_DOWN, KMOD_NONE, scan(80)},     Case{SDLK_LEFT, KMOD_NONE, scan(75)},
        Case{SDLK_RIGHT, KMOD_NONE, scan(77)},    Case{SDLK_HOME, KMOD_NONE, scan(71)},
        Case{SDLK_END, KMOD_NONE, scan(79)},      Case{SDLK_PAGEUP, KMOD_NONE, scan(73)},
        Case{SDLK_PAGEDOWN, KMOD_NONE, scan(81)}, Case{SDLK_INSERT, KMOD_NONE, scan(82)},
        Case{SDLK_DELETE, KMOD_NONE, scan(83)},   Case{SDLK_F1, KMOD_NONE, scan(59)},
        Case{SDLK_F5, KMOD_NONE, scan(63)},       Case{SDLK_F10, KMOD_NONE, scan(68)},
        Case{SDLK_F12, KMOD_NONE, scan(134)},     Case{SDLK_UP, KMOD_LSHIFT, scan(72)},
        Case{SDLK_KP_8, KMOD_NONE, scan(72)},  // the keypad without Num Lock
        Case{SDLK_KP_3, KMOD_NONE, scan(81)},     Case{SDLK_KP_PERIOD, KMOD_NONE, scan(83)},
        Case{SDLK_a, KMOD_LCTRL, "\x01"},         Case{SDLK_z, KMOD_RCTRL, "\x1a"}}) {
    const KeyTranslation t = translateKeyDown(c.sym, c.mod);
    EXPECT_EQ(t.outcome, KeyOutcome::Key) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(t.key, c.key) << SDL_GetKeyName(c.sym);
  }
}

// These come as text events; delivering them from the key-down event as well would give them
// twice.
TEST(KeyTranslation, KeysThatTypeTextAreLeftToTheTextEvent) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
  };
  for (const Case c : {Case{SDLK_s, KMOD_NONE}, Case{SDLK_s, KMOD_LSHIFT}, Case{SDLK_q, KMOD_CAPS},
                       Case{SDLK_1, KMOD_NONE}, Case{SDLK_SPACE, KMOD_NONE},
                       Case{SDLK_KP_8, KMOD_NUM},             // a digit with Num Lock
                       Case{SDLK_q, KMOD_LCTRL | KMOD_RALT},  // AltGr on some systems
                       Case{SDLK_LSHIFT, KMOD_LSHIFT}, Case{SDLK_CAPSLOCK, KMOD_NONE}})
    EXPECT_EQ(translateKeyDown(c.sym, c.mod).outcome, KeyOutcome::None) << SDL_GetKeyName(c.sym);
}

TEST(KeyTranslation, F11AndAltEnterToggleFullScreen) {
  EXPECT_EQ(translateKeyDown(SDLK_F11, KMOD_NONE).outcome, KeyOutcome::ToggleFullscreen);
  EXPECT_EQ(translateKeyDown(SDLK_RETURN, KMOD_LALT).outcome, KeyOutcome::ToggleFullscreen);
  EXPECT_EQ(translateKeyDown(SDLK_KP_ENTER, KMOD_RALT).outcome, KeyOutcome::ToggleFullscreen);
  EXPECT_TRUE(translateKeyDown(SDLK_F11, KMOD_NONE).key.empty());
}

TEST(KeyTranslation, TextBecomesOneKeyPerCharacter) {
  EXPECT_EQ(translateTextInput("s"), std::vector<std::string>{"s"});
  EXPECT_EQ(translateTextInput("Q"), std::vector<std::string>{"Q"});
  EXPECT_EQ(translateTextInput("x1!"), (std::vector<std::string>{"x", "1", "!"}));
  EXPECT_EQ(translateTextInput("\xC3\xA9"), std::vector<std::string>{"\x82"});  // é
  EXPECT_TRUE(translateTextInput("\xE2\x82\xAC").empty());  // the euro sign has no code
}

}  // namespace
}  // namespace xmas
