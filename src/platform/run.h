#pragma once
// The run as a host keeps it: the file the card reads, the trace of what it did, and its end.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/card_event.h"
#include "platform/file_read.h"

namespace xmas {

class HostRun {
 public:
  // File input: the file opened for reading, to its end. A read that has to wait (a pipe or a
  // FIFO with nothing written yet) calls wait() every few milliseconds, and ends when the
  // platform is asked to stop. Throws InputFileError, also for a host that reads no files.
  virtual std::unique_ptr<InputBytes> openInputFile(const std::string& path, InputWait wait) = 0;

  // Every entry the player takes (for the tone log); called on the tick's context.
  virtual void toneEntryTaken(bool /*counted*/, uint16_t /*ticks*/, uint16_t /*divisor*/) {}
  // Card events (trace, pass shots).
  virtual void cardEvent(CardEvent /*event*/, int /*value*/) {}

  // The run is over: the tick given back, the speaker silent, the window closed, the outputs
  // written. Called once, last.
  virtual void finishRun(int status) = 0;

 protected:
  ~HostRun() = default;
};

}  // namespace xmas
