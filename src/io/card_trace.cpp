/*
 * Turns card events into text lines and appends them to an output file. With an empty path no file
 * object exists, and add and commit then do nothing.
 */
#include "io/card_trace.h"

#include <cstdio>

namespace xmas {

std::string formatCardTime(int64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::string traceLine(int64_t milliseconds, CardEvent event, int value) {
  std::string line = formatCardTime(milliseconds) + " ";
  switch (event) {
    case CardEvent::SnowPass:
      return line + "pass " + std::to_string(value);
    case CardEvent::MenuOpened:
      return line + "menu";
    case CardEvent::MenuChoice:
      return line + "choice " + std::to_string(value);
    case CardEvent::PhraseStep:
      return line + "phrase " + std::to_string(value);
  }
  // Reached by a value outside the listed events, which still gets a line with its number.
  return line + "event " + std::to_string(value);
}

CardTraceFile::CardTraceFile(const std::string& path) {
  if (!path.empty()) file_ = std::make_unique<OutputFile>(path);
}

void CardTraceFile::add(int64_t milliseconds, CardEvent event, int value) {
  // The file object stays after the commit, so its committed state, not the pointer, is what drops
  // late events.
  if (!file_ || file_->committed()) return;
  file_->write(traceLine(milliseconds, event, value) + "\n");
}

void CardTraceFile::commit() {
  if (file_ && !file_->committed()) file_->commit();
}

}  // namespace xmas
