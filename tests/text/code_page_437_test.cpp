/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions on a few
 * characters: byte 0 reads as a blank, and a character without a byte gives an empty optional.
 */
#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace xmas {
namespace {

TEST(CodePage437, BothWays) {
  EXPECT_EQ(cp437ToUtf8(0xC9), "\u2554");
  EXPECT_EQ(cp437ToUtf8(0x82), "\u00E9");
  EXPECT_EQ(cp437ToUtf8(0x03), "\u2665");
  EXPECT_EQ(cp437ToUtf8(0), " ");
  EXPECT_EQ(cp437ToUtf8('A'), "A");
  EXPECT_EQ(unicodeToCp437(U'\u00E9'), uint8_t{0x82});
  EXPECT_EQ(unicodeToCp437(U'\u00DF'), uint8_t{0xE1});
  EXPECT_EQ(unicodeToCp437(U'q'), uint8_t{'q'});
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign is not in it
  EXPECT_EQ(unicodeToCp437(U'\r'), std::nullopt);
}

}  // namespace
}  // namespace xmas
