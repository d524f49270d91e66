/*
 * Turns SDL keyboard events into the strings the program reads as keys: one character for an
 * ordinary key, or a zero followed by a scan code for cursor and function keys. Presses go through
 * translateKeyDown, which tries its tables in order and takes the first match. Printable
 * characters are left to translateTextInput, which decodes SDL's UTF-8 text into one CP437 byte
 * per key, so a typed letter is not reported twice.
 */
#include "platform/sdl/key_translation.h"

#include <optional>

#include "platform/terminal_text.h"

namespace xmas {

namespace {

// The braces make a string of exactly two characters, so the leading zero counts: Up gives the
// bytes 0 and 72.
std::string scanKey(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

std::optional<int> charCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_ESCAPE:
      return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    default:
      return std::nullopt;
  }
}

std::optional<int> scanCodeOf(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F12:
      return 134;
    default:
      break;
  }
  // SDL numbers F1 to F10 consecutively, so F1 gives 59 and F10 gives 68. F12 does not continue
  // this run and has its own case above.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return 59 + (sym - SDLK_F1);
  return std::nullopt;
}

// The keypad without Num Lock is a second set of cursor keys; with it, it types digits.
std::optional<int> keypadScanCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_8:
      return 72;
    case SDLK_KP_2:
      return 80;
    case SDLK_KP_4:
      return 75;
    case SDLK_KP_6:
      return 77;
    case SDLK_KP_7:
      return 71;
    case SDLK_KP_1:
      return 79;
    case SDLK_KP_9:
      return 73;
    case SDLK_KP_3:
      return 81;
    case SDLK_KP_0:
      return 82;
    case SDLK_KP_PERIOD:
      return 83;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyTranslation translateKeyDown(SDL_Keycode sym, uint16_t modifiers) {
  const bool alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // Tested before charCode, which would otherwise turn Alt+Enter into a plain 13.
  if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)))
    return {KeyOutcome::ToggleFullscreen, {}};
  if (const auto code = charCode(sym))
    return {KeyOutcome::Key, std::string(1, static_cast<char>(*code))};
  if (const auto scan = scanCodeOf(sym)) return {KeyOutcome::Key, scanKey(*scan)};
  if ((modifiers & KMOD_NUM) == 0) {
    if (const auto scan = keypadScanCode(sym)) return {KeyOutcome::Key, scanKey(*scan)};
  }
  // Ctrl with a letter types no text but has a character code, 1..26. With Alt as well it is
  // AltGr on some systems, whose text event brings the character.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z)
    return {KeyOutcome::Key, std::string(1, static_cast<char>(sym - SDLK_a + 1))};
  return {};
}

std::vector<std::string> translateTextInput(std::string_view utf8) {
  std::vector<std::string> keys;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Keeps the payload bits of the lead byte. For C3 A9 the length is 2 and the mask 0x1F,
    // leaving 3; the loop then makes 3 << 6 | 0x29 = 0xE9.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    // The second condition stops at the end of the text when a sequence is cut short.
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      cp = cp << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(length);
    // A character with no CP437 byte yields no key.
    if (const auto byte = unicodeToCp437(cp)) keys.emplace_back(1, static_cast<char>(*byte));
  }
  return keys;
}

}  // namespace xmas
