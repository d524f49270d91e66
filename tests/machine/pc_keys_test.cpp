/*
 * Checks which bytes a key name or Ctrl with a letter yields, and that anything else gives
 * nullopt.
 */
#include "machine/pc_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace xmas {
namespace {

TEST(PcKeys, NamesGiveTheKeyboardBuffersBytes) {
  EXPECT_EQ(pcKeyResult("esc"), std::string("\x1b"));
  // The length is given because a plain C string would end at the leading zero.
  EXPECT_EQ(pcKeyResult("up"), std::string("\0H", 2));      // 0 and scan code 72
  EXPECT_EQ(pcKeyResult("f12"), std::string("\0\x86", 2));  // 0 and 134
  EXPECT_EQ(pcKeyResult("Up"), std::nullopt);               // the table's names are lower case
}

TEST(PcKeys, CtrlWithALetterIsItsControlCode) {
  struct Case {
    char32_t letter;
    std::optional<std::string> key;
  };
  // The code is the letter's place in the alphabet: q is 17th, 0x11. '@' and '[' directly border A
  // to Z.
  for (const Case& c : {Case{U'a', "\x01"}, Case{U'A', "\x01"}, Case{U'q', "\x11"},
                        Case{U'Z', "\x1a"}, Case{U'@', std::nullopt}, Case{U'[', std::nullopt},
                        Case{U'1', std::nullopt}, Case{U'\u00E4', std::nullopt}})
    EXPECT_EQ(pcControlLetterResult(c.letter), c.key) << static_cast<int>(c.letter);
}

}  // namespace
}  // namespace xmas
