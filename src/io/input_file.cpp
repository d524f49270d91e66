/*
 * Opens a path without blocking and reads it in a loop that polls, runs the caller's callback
 * while nothing is there, and polls again. openDescriptorInput turns folders away and hands the
 * descriptor to a DescriptorInput, which closes it when destroyed. System errors come out as
 * InputFileError with the strerror text.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace xmas {

namespace {

class DescriptorInput final : public InputBytes {
 public:
  DescriptorInput(int fd, InputWait wait) : fd_(fd), wait_(std::move(wait)) {}
  ~DescriptorInput() override { ::close(fd_); }
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

  // Returns 0 at the end of the file and also for an empty span, so a caller looking for the end
  // must pass room for at least one byte.
  size_t read(std::span<char> to) override {
    if (to.empty()) return 0;
    for (;;) {
      // Polling first: a read of a FIFO that no writer has opened yet says "end of file", but
      // poll() waits until a writer comes.
      pollfd ready{fd_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, INPUT_WAIT_MILLISECONDS);
      if (polled <= 0) {
        // A signal that interrupts poll() counts as a wait, so the callback runs at once and not
        // after the full slice.
        if (polled < 0 && errno != EINTR) fail();
        waited();
        continue;
      }
      const ssize_t got = ::read(fd_, to.data(), to.size());
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EAGAIN || errno == EINTR) {
        waited();
        continue;
      }
      fail();
    }
  }

 private:
  void waited() {
    if (wait_) wait_();
  }
  [[noreturn]] static void fail() { throw InputFileError(std::strerror(errno), false); }

  int fd_;
  InputWait wait_;
};

}  // namespace

std::unique_ptr<InputBytes> openDescriptorInput(const std::string& path, InputWait wait) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, since the folder check below may change errno.
    const int error = errno;
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const bool folderMissing = !folder.empty() && !std::filesystem::is_directory(folder, ignored);
    throw InputFileError(std::strerror(error), folderMissing);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw InputFileError(std::strerror(error), false);
  }
  return std::make_unique<DescriptorInput>(fd, std::move(wait));
}

}  // namespace xmas
