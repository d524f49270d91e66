#include "backends/sdl/key_translation.h"

#include <optional>
#include <utility>

#include "machine/pc_keys.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace xmas {

namespace {

// The PC key an SDL key stands for, by its name in the PC key table.
std::optional<std::string_view> pcKeyName(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_ESCAPE:
      return "esc";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "enter";
    case SDLK_BACKSPACE:
      return "backspace";
    case SDLK_TAB:
      return "tab";
    case SDLK_UP:
      return "up";
    case SDLK_DOWN:
      return "down";
    case SDLK_LEFT:
      return "left";
    case SDLK_RIGHT:
      return "right";
    case SDLK_HOME:
      return "home";
    case SDLK_END:
      return "end";
    case SDLK_PAGEUP:
      return "pgup";
    case SDLK_PAGEDOWN:
      return "pgdn";
    case SDLK_INSERT:
      return "ins";
    case SDLK_DELETE:
      return "del";
    case SDLK_F1:
      return "f1";
    case SDLK_F2:
      return "f2";
    case SDLK_F3:
      return "f3";
    case SDLK_F4:
      return "f4";
    case SDLK_F5:
      return "f5";
    case SDLK_F6:
      return "f6";
    case SDLK_F7:
      return "f7";
    case SDLK_F8:
      return "f8";
    case SDLK_F9:
      return "f9";
    case SDLK_F10:
      return "f10";
    case SDLK_F12:
      return "f12";
    default:
      return std::nullopt;
  }
}

// The keypad without Num Lock is a second set of cursor keys; with it, it types digits.
std::optional<std::string_view> keypadKeyName(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_8:
      return "up";
    case SDLK_KP_2:
      return "down";
    case SDLK_KP_4:
      return "left";
    case SDLK_KP_6:
      return "right";
    case SDLK_KP_7:
      return "home";
    case SDLK_KP_1:
      return "end";
    case SDLK_KP_9:
      return "pgup";
    case SDLK_KP_3:
      return "pgdn";
    case SDLK_KP_0:
      return "ins";
    case SDLK_KP_PERIOD:
      return "del";
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyTranslation translateKeyDown(SDL_Keycode sym, uint16_t modifiers) {
  const bool alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)))
    return {KeyOutcome::ToggleFullscreen, {}};
  std::optional<std::string_view> name = pcKeyName(sym);
  if (!name && (modifiers & KMOD_NUM) == 0) name = keypadKeyName(sym);
  if (name) return {KeyOutcome::Key, *pcKeyResult(*name)};
  // Ctrl with a letter types no text but has a character code, 1..26. With Alt as well it is
  // AltGr on some systems, whose text event brings the character.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
    if (auto key = pcControlLetterResult(static_cast<char32_t>(sym)))
      return {KeyOutcome::Key, std::move(*key)};
  }
  return {};
}

std::vector<std::string> translateTextInput(std::string_view utf8) {
  std::vector<std::string> keys;
  for (const char32_t cp : decodeUtf8Lenient(utf8)) {
    if (const auto byte = unicodeToCp437(cp)) keys.emplace_back(1, static_cast<char>(*byte));
  }
  return keys;
}

}  // namespace xmas
