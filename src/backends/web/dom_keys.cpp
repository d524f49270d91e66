#include "backends/web/dom_keys.h"

#include <optional>
#include <string_view>
#include <utility>

#include "machine/pc_keys.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace xmas {

namespace {

// The DOM's names of the keys that type no character, as the PC key names.
constexpr std::pair<std::string_view, std::string_view> DOM_KEYS[] = {
    {"Escape", "esc"}, {"Enter", "enter"},    {"Tab", "tab"},        {"Backspace", "backspace"},
    {"ArrowUp", "up"}, {"ArrowDown", "down"}, {"ArrowLeft", "left"}, {"ArrowRight", "right"},
    {"Home", "home"},  {"End", "end"},        {"PageUp", "pgup"},    {"PageDown", "pgdn"},
    {"Insert", "ins"}, {"Delete", "del"},
};

}  // namespace

WebKey translateKey(const EmscriptenKeyboardEvent& e) {
  const std::string_view name(e.key);
  if (name == "F11") return {};  // the browser's own full screen
  if (e.altKey && name == "Enter") return {KeyUse::Fullscreen, {}};
  if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    std::string lower(name);
    lower[0] = 'f';
    if (auto key = pcKeyResult(lower)) return {KeyUse::CardAndBrowser, std::move(*key)};
    return {};
  }
  for (const auto& [dom, pc] : DOM_KEYS)
    if (dom == name) return {KeyUse::Card, *pcKeyResult(pc)};
  const std::optional<char32_t> cp = singleCodePoint(name);
  if (!cp) return {};
  // Ctrl with a letter has a character code, 1..26; the browser keeps its shortcuts.
  if (e.ctrlKey && !e.altKey) {
    if (auto key = pcControlLetterResult(*cp)) return {KeyUse::CardAndBrowser, std::move(*key)};
    return {};
  }
  if (const auto byte = unicodeToCp437(*cp)) return {KeyUse::Card, std::string(1, *byte)};
  return {};
}

}  // namespace xmas
