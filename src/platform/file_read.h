#pragma once
// What reading an input file through a host can meet: a file that cannot be opened
// (InputFileError, with the other host errors), the waits of a read whose bytes have not come
// yet, and the bytes themselves, which the card reads through InputBytes rather than the
// standard streams (in a browser those would bring the whole of the locales with them).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "common/errors.h"

namespace xmas {

// Called again and again while a file read waits for bytes; it may throw to end the read.
using InputWait = std::function<void()>;

// A file opened for reading, front to back.
class InputBytes {
 public:
  virtual ~InputBytes() = default;
  // Up to to.size() bytes of what follows, waiting for them if need be; 0 only at the end.
  // Throws InputFileError when the read fails.
  virtual size_t read(std::span<char> to) = 0;
};

// Bytes already in memory.
class MemoryInput final : public InputBytes {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t read(std::span<char> to) override {
    const size_t n = std::min(to.size(), bytes_.size() - at_);
    std::memcpy(to.data(), bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

}  // namespace xmas
