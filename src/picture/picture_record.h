#pragma once
// The records of the picture file, read byte by byte from the front.

#include <streambuf>
#include <string>
#include <string_view>

namespace xmas {

class PictureRecordReader {
 public:
  explicit PictureRecordReader(std::streambuf& source) : source_(source) {}

  // The next record's text, trimmed. A comma or a CR (with the LF after it) ends a record; an
  // LF, a CR directly after dropped LFs and a NUL are dropped; byte 26 is the end of the file.
  // "Input past end of file" when only spaces are left. The view lasts until the next call.
  std::string_view readRecord();

  // For reports: records begun so far, and the line (from 1) of the last one's first character.
  int recordNumber() const { return recordNumber_; }
  int lineNumber() const { return recordLine_; }

 private:
  int peek();
  void advance();

  std::streambuf& source_;
  std::string text_;
  bool ended_ = false;  // byte 26 seen
  bool lastWasCr_ = false;
  int line_ = 1;
  int recordNumber_ = 0;
  int recordLine_ = 0;
};

}  // namespace xmas
