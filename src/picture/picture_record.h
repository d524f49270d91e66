#pragma once
// The records of the picture file, read byte by byte from the front.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_read.h"

namespace xmas {

// A picture file is text records of a few characters each; the default one is 150 kB. These
// bounds keep a wrong or endless input (a device, a binary file, a pipe that never ends) from
// taking memory or time without limit: passing one is "Out of memory", as for the card's other
// storage limits, with a line of detail naming the limit.
constexpr size_t MAX_RECORD_BYTES = 64 * 1024;
constexpr size_t MAX_PICTURE_FILE_BYTES = 16 * 1024 * 1024;

class PictureRecordReader {
 public:
  explicit PictureRecordReader(InputBytes& source) : source_(source), buffer_(READ_BYTES, '\0') {}

  // The next record's text, trimmed. A comma or a CR (with the LF after it) ends a record; an
  // LF, a CR directly after dropped LFs and a NUL are dropped; byte 26 is the end of the file.
  // "Input past end of file" when only spaces are left. "Out of memory" past MAX_RECORD_BYTES
  // of record text or MAX_PICTURE_FILE_BYTES of file. The view lasts until the next call.
  std::string_view readRecord();

  // For reports: records begun so far, and the line (from 1) of the last one's first character.
  int recordNumber() const { return recordNumber_; }
  int lineNumber() const { return recordLine_; }
  // The line the bytes read so far end on; a line end at the very end opens no new line.
  int lastLine() const { return line_ - (lastWasLineEnd_ ? 1 : 0); }
  // Up to the first 12 bytes of the file, to recognise other kinds of file after a failure;
  // reads on past the records read so far if need be.
  std::string_view firstBytes();

 private:
  static constexpr size_t READ_BYTES = 16 * 1024;

  int peek();
  void advance();
  // The byte at the front (-1 at the end of the file), and the one after it.
  int front();
  int take();

  InputBytes& source_;
  std::string buffer_;  // what the source gave last, from at_ to held_ not yet taken
  size_t at_ = 0;
  size_t held_ = 0;
  std::string text_;
  bool ended_ = false;  // byte 26 seen
  bool lastWasCr_ = false;
  bool lastWasLineEnd_ = false;
  int line_ = 1;
  int recordNumber_ = 0;
  int recordLine_ = 0;
  size_t consumed_ = 0;
  char first_[12] = {};
  size_t firstCount_ = 0;
};

}  // namespace xmas
