#include "picture/picture_record.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"

namespace xmas {
namespace {

struct RecordCase {
  std::string bytes;
  std::vector<std::string> records;  // then the end of the file
};

std::vector<std::string> readAll(const std::string& bytes, ErrorCode& endedWith) {
  std::stringbuf source(bytes);
  PictureRecordReader reader(source);
  std::vector<std::string> records;
  try {
    for (int i = 0; i < 100; ++i) records.emplace_back(reader.readRecord());
  } catch (const CardError& e) {
    endedWith = e.code();
  }
  return records;
}

class ReadRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ReadRecord, SplitsAndTrimsRecords) {
  ErrorCode ended = ErrorCode::OutOfMemory;
  EXPECT_EQ(readAll(GetParam().bytes, ended), GetParam().records);
  EXPECT_EQ(ended, ErrorCode::InputPastEndOfFile);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadRecord,
    ::testing::Values(
        RecordCase{"3/7\r\n12/5,3/0\r\n", {"3/7", "12/5", "3/0"}},
        RecordCase{"   \t 1/2   \r\n", {"1/2"}}, RecordCase{"1/2\t  \r\n", {"1/2\t"}},
        RecordCase{"1/\n2\r\n", {"1/2"}}, RecordCase{"1/2\n3/4\n", {"1/23/4"}},
        RecordCase{"1/2\n\r3/4\r\n", {"1/23/4"}}, RecordCase{"1/2\n\r\r3/4", {"1/2", "3/4"}},
        RecordCase{"1/\0"s
                   "2\r\n",
                   {"1/2"}},
        RecordCase{"1/2\x1a"
                   "3/4\r\n",
                   {"1/2"}},
        RecordCase{"1/2\r\r\n5/6", {"1/2", "", "5/6"}}, RecordCase{"1/2\r\n\r\n", {"1/2", ""}},
        RecordCase{"1/2\r3/4", {"1/2", "3/4"}}, RecordCase{"1/2,,", {"1/2", ""}},
        RecordCase{"1/2\r\n    ", {"1/2"}}, RecordCase{"", {}},
        RecordCase{std::string(300, '1') + "/2\r\n", {std::string(300, '1') + "/2"}}));

TEST(ReadRecordPosition, CountsRecordsAndTheirLines) {
  std::stringbuf source("1/2,3/4\r\n5/6\r\n\n7/8\r\n");
  PictureRecordReader reader(source);
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {3, 2}, {4, 4}};
  for (const auto& [record, line] : expected) {
    reader.readRecord();
    EXPECT_EQ(reader.recordNumber(), record);
    EXPECT_EQ(reader.lineNumber(), line);
  }
}

}  // namespace
}  // namespace xmas
