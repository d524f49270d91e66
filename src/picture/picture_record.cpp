/*
 * Splits a byte source into trimmed text records, reading ahead one buffer at a time. Bytes pass
 * from the buffer through peek, which applies the end mark and the size limit, to advance, which
 * takes them and keeps the counts. An advance is valid only after a peek that found a byte.
 */
#include "picture/picture_record.h"

#include <string>

#include "common/errors.h"

namespace xmas {

namespace {
constexpr int END = -1;
constexpr int CTRL_Z = 26;
constexpr int CR = 13;
constexpr int LF = 10;
}  // namespace

int PictureRecordReader::front() {
  if (at_ == held_) {
    held_ = source_.read(buffer_);
    at_ = 0;
    if (held_ == 0) return END;
  }
  // Unsigned, so that byte 255 gives 255 and not END.
  return static_cast<unsigned char>(buffer_[at_]);
}

int PictureRecordReader::take() {
  const int byte = front();
  if (byte != END) ++at_;
  return byte;
}

int PictureRecordReader::peek() {
  if (ended_) return END;
  const int byte = front();
  if (byte == END) return END;
  if (byte == CTRL_Z) {
    ended_ = true;  // nothing after it is ever read
    return END;
  }
  // Tested after the end, so a file of exactly the limit still reads through.
  if (consumed_ == MAX_PICTURE_FILE_BYTES) {
    raise(ErrorCode::OutOfMemory, "the picture file is longer than the limit of " +
                                      std::to_string(MAX_PICTURE_FILE_BYTES / (1024 * 1024)) +
                                      " MiB");
  }
  return byte;
}

// Counts a line for every CR and every LF that does not complete a CR LF.
void PictureRecordReader::advance() {
  const int byte = peek();
  if (byte == CR || (byte == LF && !lastWasCr_)) ++line_;
  lastWasCr_ = byte == CR;
  lastWasLineEnd_ = byte == CR || byte == LF;
  if (firstCount_ < sizeof first_) first_[firstCount_++] = static_cast<char>(byte);
  ++consumed_;
  take();
}

std::string_view PictureRecordReader::firstBytes() {
  // take bypasses peek, so byte 26 does not stop this loop, and the bytes it takes are lost to
  // later records.
  while (firstCount_ < sizeof first_) {
    const int byte = take();
    if (byte == END) break;
    first_[firstCount_++] = static_cast<char>(byte);
  }
  return {first_, firstCount_};
}

std::string_view PictureRecordReader::readRecord() {
  while (peek() == ' ') advance();
  if (peek() == END) raise(ErrorCode::InputPastEndOfFile);
  ++recordNumber_;
  recordLine_ = line_;
  text_.clear();
  bool afterDroppedLf = false;
  for (int c = peek(); c != END; c = peek()) {
    advance();
    if (c == ',') break;
    if (c == CR) {
      // An LF CR pair inside a record joins its sides: A LF CR B gives AB.
      if (afterDroppedLf) {
        afterDroppedLf = false;
        continue;
      }
      if (peek() == LF) advance();
      break;
    }
    afterDroppedLf = c == LF;
    if (c == LF || c == 0) continue;
    // Moves past dropped LFs to the line of the first byte kept.
    if (text_.empty()) recordLine_ = line_;
    if (text_.size() == MAX_RECORD_BYTES) {
      raise(ErrorCode::OutOfMemory, "picture record " + std::to_string(recordNumber_) +
                                        " is longer than the limit of " +
                                        std::to_string(MAX_RECORD_BYTES / 1024) + " KiB");
    }
    text_ += static_cast<char>(c);
  }
  std::string_view text = text_;
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  // A non-blank exists by now, so the search succeeds: with 5 bytes and the last non-space at 2, 5
  // - 1 - 2 = 2 go.
  text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
  return text;
}

}  // namespace xmas
