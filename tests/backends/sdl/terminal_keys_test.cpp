/*
 * Checks from one table that bytes a terminal sends become key strings: plain characters pass
 * through, while cursor and function key sequences become a zero byte and a code.
 */
#include "backends/sdl/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace xmas {
namespace {

TEST(TerminalKeys, TerminalBytesBecomeKeys) {
  struct Case {
    std::string bytes;
    std::string key;
  };
  // The cast on 134 avoids a narrowing error where char is signed.
  for (const Case& c :
       {Case{"q", "q"}, Case{"\x1b", "\x1b"}, Case{"\r", "\r"}, Case{"\x7f", "\x08"},
        Case{"\x1b[A", std::string{'\0', 72}}, Case{"\x1b[6~", std::string{'\0', 81}},
        Case{"\x1bOP", std::string{'\0', 59}},
        Case{"\x1b[24~", std::string{'\0', static_cast<char>(134)}}, Case{"\xC3\xA9", "\x82"},
        Case{"", ""}})
    EXPECT_EQ(terminalBytesToKey(c.bytes), c.key) << c.bytes;
}

}  // namespace
}  // namespace xmas
