// The text dump: the screen's characters, then each cell's attribute in hex.

#include "io/text_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace xmas {
namespace {

TEST(TextDump, TextDumpIsCharactersThenAttributesInHex) {
  TextCells cells{};
  cells[0] = {'N', 0x87};
  cells[79] = {')', 0x01};
  cells[80] = {0, 0x0F};
  cells[24 * 80 + 79] = {'\n', 0x70};
  const std::string dump = formatTextDump(cells);
  // 25 rows of 80 characters and a newline, then 25 rows of 160 hex digits and a newline: 2025 +
  // 4025 = 6050.
  ASSERT_EQ(dump.size(), 25u * 81 + 25u * 161);
  EXPECT_EQ(dump.substr(0, 81), "N" + std::string(78, ' ') + ")\n");
  EXPECT_EQ(dump.substr(81, 81), std::string(80, ' ') + "\n");
  // A newline stored in a cell is shown as a question mark; copied as it is, it would split the
  // row.
  EXPECT_EQ(dump.substr(24 * 81 + 79, 2), "?\n");
  const std::string attributes = dump.substr(25 * 81);
  EXPECT_EQ(attributes.substr(0, 4), "8707");
  EXPECT_EQ(attributes.substr(156, 5), "0701\n");
  EXPECT_EQ(attributes.substr(161, 4), "0F07");
  EXPECT_EQ(attributes.substr(24 * 161 + 156, 5), "0770\n");
}

}  // namespace
}  // namespace xmas
