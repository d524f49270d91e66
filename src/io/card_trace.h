#pragma once
// The card's event trace, the same lines from every backend: card time in seconds, then the
// event. A trace file is written line by line as the events happen and appears at its path only
// when the run ends and it is committed.

#include <cstdint>
#include <memory>
#include <string>

#include "io/output_file.h"
#include "platform/card_event.h"

namespace xmas {

// Card time in seconds with three decimals: 1234 ms is "1.234".
std::string formatCardTime(int64_t milliseconds);

// One trace line without its line end: "1.234 pass 3", "menu", "choice 2", "phrase 17".
std::string traceLine(int64_t milliseconds, CardEvent event, int value);

class CardTraceFile {
 public:
  // Starts the file (OutputError when it cannot be created); an empty path traces nothing.
  explicit CardTraceFile(const std::string& path);

  bool active() const { return file_ != nullptr; }
  void add(int64_t milliseconds, CardEvent event, int value);
  // Puts the file in place; later events are dropped. OutputError when it cannot be written.
  void commit();

 private:
  std::unique_ptr<OutputFile> file_;
};

}  // namespace xmas
