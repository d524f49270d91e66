#pragma once
// What reading an input file through a host can meet: a file that cannot be opened
// (InputFileError, with the other host errors), and the waits of a read whose bytes have not
// come yet.

#include <functional>

#include "common/errors.h"

namespace xmas {

// Called again and again while a file read waits for bytes; it may throw to end the read.
using InputWait = std::function<void()>;

}  // namespace xmas
