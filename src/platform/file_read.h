#pragma once
// What reading an input file through a host can meet: a file that cannot be opened, and the
// waits of a read whose bytes have not come yet.

#include <functional>
#include <string>

#include "common/errors.h"

namespace xmas {

// A file that cannot be opened for reading: what() is the system's reason.
class InputFileError : public UsageError {
 public:
  InputFileError(const std::string& reason, bool folderMissing)
      : UsageError(reason), folderMissing_(folderMissing) {}
  // The file's folder does not exist.
  bool folderMissing() const { return folderMissing_; }

 private:
  bool folderMissing_;
};

// Called again and again while a file read waits for bytes; it may throw to end the read.
using InputWait = std::function<void()>;

}  // namespace xmas
