#pragma once
// The PC keys that type no printable character, by the short names the input script uses:
// each is one character code (Esc, Enter, Tab, Backspace, Space) or 0 and a scan code. Every
// backend that reads a keyboard delivers these same results.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xmas {

struct PcKey {
  std::string_view name;
  bool extended;  // 0 and a scan code, else a character code
  uint8_t code;
};

constexpr std::array<PcKey, 27> PC_KEYS = {
    {{"esc", false, 27},   {"enter", false, 13}, {"tab", false, 9},  {"backspace", false, 8},
     {"space", false, 32}, {"up", true, 72},     {"down", true, 80}, {"left", true, 75},
     {"right", true, 77},  {"home", true, 71},   {"end", true, 79},  {"pgup", true, 73},
     {"pgdn", true, 81},   {"ins", true, 82},    {"del", true, 83},  {"f1", true, 59},
     {"f2", true, 60},     {"f3", true, 61},     {"f4", true, 62},   {"f5", true, 63},
     {"f6", true, 64},     {"f7", true, 65},     {"f8", true, 66},   {"f9", true, 67},
     {"f10", true, 68},    {"f11", true, 133},   {"f12", true, 134}}};

// The key result (what readKey gives) of a lower-case key name.
inline std::optional<std::string> pcKeyResult(std::string_view name) {
  for (const PcKey& k : PC_KEYS) {
    if (k.name != name) continue;
    if (k.extended) return std::string{'\0', static_cast<char>(k.code)};
    return std::string(1, static_cast<char>(k.code));
  }
  return std::nullopt;
}

// The key result of Ctrl with a letter, either case: its character code, 1 for A to 26 for Z.
inline std::optional<std::string> pcControlLetterResult(char32_t letter) {
  const char32_t lower = letter | 0x20;
  if (lower < 'a' || lower > 'z') return std::nullopt;
  return std::string(1, static_cast<char>(lower - 'a' + 1));
}

}  // namespace xmas
