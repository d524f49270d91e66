/*
 * Checks how the picture record reader cuts a byte stream into records, counts records and lines,
 * and stops at its size limits. The reader pulls bytes from an input source and gives one record a
 * call until it throws, so the helpers here read until the error and then look at its code or
 * details. The splitting cases run over a source in memory and over one that yields single bytes,
 * since the result must not depend on how the bytes arrive.
 */
#include "picture/picture_record.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "common/errors.h"

namespace xmas {
namespace {

struct RecordCase {
  std::string bytes;
  std::vector<std::string> records;  // then the end of the file
};

// A source that gives one byte at a time, as a slow pipe may: every byte falls at the edge of
// what the reader holds.
class TrickleInput final : public InputBytes {
 public:
  explicit TrickleInput(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t read(std::span<char> to) override {
    // Zero bytes read marks the end of the input.
    if (at_ == bytes_.size() || to.empty()) return 0;
    to[0] = bytes_[at_++];
    return 1;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Reads until the reader throws and leaves the code in endedWith. The bound of 100 keeps a reader
// that never ends from looping for ever; endedWith then keeps the caller's value, which shows the
// missing error.
template <typename Source = MemoryInput>
std::vector<std::string> readAll(const std::string& bytes, ErrorCode& endedWith) {
  Source source(bytes);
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
  // Set back so that the second run has to report the end itself.
  ended = ErrorCode::OutOfMemory;
  EXPECT_EQ(readAll<TrickleInput>(GetParam().bytes, ended), GetParam().records);
  EXPECT_EQ(ended, ErrorCode::InputPastEndOfFile);
}

using namespace std::string_literals;
// A carriage return or a comma ends a record. A lone line feed and a zero byte are dropped, so 1/,
// line feed, 2 reads as 1/2, and a carriage return straight after a line feed is dropped with it.
// Byte 1A ends the file. Leading blanks and tabs go, but at the end only spaces do. Nothing but
// spaces before the end makes no record. Some literals are split so that the digit after an escape
// is not taken into it.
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
  MemoryInput source("1/2,3/4\r\n5/6\r\n\n7/8\r\n");
  PictureRecordReader reader(source);
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {3, 2}, {4, 4}};
  for (const auto& [record, line] : expected) {
    reader.readRecord();
    EXPECT_EQ(reader.recordNumber(), record);
    EXPECT_EQ(reader.lineNumber(), line);
  }
}

// The error a whole read of bytes ends with, and its details.
std::pair<ErrorCode, std::string> endOf(const std::string& bytes) {
  MemoryInput source(bytes);
  PictureRecordReader reader(source);
  try {
    // Only an exception leaves this loop, at the end of the file or at a limit.
    for (;;) reader.readRecord();
  } catch (const CardError& e) {
    return {e.code(), e.details().empty() ? "" : e.details().front()};
  }
}

TEST(ReadRecordLimits, ARecordAndAFileStopAtTheirLimits) {
  const std::string longest(MAX_RECORD_BYTES, '7');
  EXPECT_EQ(endOf(longest + "\r\n").first, ErrorCode::InputPastEndOfFile);
  // Dropped bytes do not count towards a record, but they do towards the file.
  EXPECT_EQ(endOf(longest + std::string(1000, '\n') + "\r\n").first, ErrorCode::InputPastEndOfFile);
  // One byte over the limit, and placed second so that the record number in the message is seen to
  // count.
  const auto [code, detail] = endOf("1/2\r\n" + longest + "7\r\n");
  EXPECT_EQ(code, ErrorCode::OutOfMemory);
  EXPECT_EQ(detail, "picture record 2 is longer than the limit of 64 KiB");

  // Zero bytes are dropped, so this fills the file limit exactly without making a record and ends
  // as an empty file does. One further byte of any kind is too many.
  const std::string zeros(MAX_PICTURE_FILE_BYTES, '\0');
  EXPECT_EQ(endOf(zeros).first, ErrorCode::InputPastEndOfFile);
  const auto [fileCode, fileDetail] = endOf(zeros + " ");
  EXPECT_EQ(fileCode, ErrorCode::OutOfMemory);
  EXPECT_EQ(fileDetail, "the picture file is longer than the limit of 16 MiB");
}

TEST(ReadRecordPosition, TheEndFallsOnTheLastLine) {
  const std::vector<std::pair<std::string, int>> cases = {{"", 1},
                                                          {"1/2", 1},
                                                          {"1/2\r\n", 1},
                                                          {"1/2\n3/4\n", 2},
                                                          {"1/2\r\n3/4\r\n", 2},
                                                          {"1/2\r\n3/4", 2},
                                                          {"1/2\r\n\r\n\r\n", 3}};
  for (const auto& [bytes, line] : cases) {
    MemoryInput source(bytes);
    PictureRecordReader reader(source);
    try {
      for (;;) reader.readRecord();
    } catch (const CardError&) {
    }
    EXPECT_EQ(reader.lastLine(), line) << ::testing::PrintToString(bytes);
  }
}

TEST(ReadRecordPosition, FirstBytesReadOnPastAFailure) {
  MemoryInput source(std::string("RIFF\x1a\r,\0WEBPVP8 more", 20));
  PictureRecordReader reader(source);
  EXPECT_EQ(reader.readRecord(), "RIFF");
  // The first 12 raw bytes come back, with the end mark, separators and zero byte that the record
  // reading acts on. Twelve reach just to the end of WEBP, which is what tells that kind of image
  // from other RIFF files.
  EXPECT_EQ(reader.firstBytes(), std::string_view("RIFF\x1a\r,\0WEBP", 12));
}

}  // namespace
}  // namespace xmas
