#pragma once
// Files read through a descriptor opened without blocking: a FIFO with no writer yet, or a
// pipe with nothing written, keeps the reader waiting in poll() slices, and the wait callback
// runs between slices so that the caller can pump events or end the read on a stop signal.

#include <memory>
#include <string>

#include "platform/file_read.h"

namespace xmas {

// How long one wait lasts before wait() is called again.
constexpr int INPUT_WAIT_MILLISECONDS = 20;

// Throws InputFileError with the system's reason (a folder is "Is a directory"); so does a
// read that fails.
std::unique_ptr<InputBytes> openDescriptorInput(const std::string& path, InputWait wait);

}  // namespace xmas
