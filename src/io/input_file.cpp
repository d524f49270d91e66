/*
 * Opens a path as a stream buffer whose reads wait in short slices instead of blocking.
 * openDescriptorInput rejects what cannot be opened and folders, then hands the descriptor to
 * DescriptorInput, which owns and closes it. Each refill polls, reads and calls the wait callback
 * whenever nothing has come yet; an exception from that callback leaves the read.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace xmas {

namespace {

class DescriptorInput : public std::streambuf {
 public:
  DescriptorInput(int fd, InputWait wait) : fd_(fd), wait_(std::move(wait)) {}
  ~DescriptorInput() override { ::close(fd_); }
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      // Polling first: a read of a FIFO that no writer has opened yet says "end of file", but
      // poll() waits until a writer comes.
      pollfd ready{fd_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, INPUT_WAIT_MILLISECONDS);
      if (polled <= 0) {
        // A timeout (0) and a signal (EINTR) both lead to the callback, so a stop signal is
        // noticed without waiting out the slice.
        if (polled < 0 && errno != EINTR) fail();
        waited();
        continue;
      }
      const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got > 0) {
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
      }
      // Once poll() has reported the descriptor ready, zero bytes mean the real end: the file is
      // read through or the writers have closed.
      if (got == 0) return traits_type::eof();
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
  std::array<char, 64 * 1024> buffer_{};
};

}  // namespace

std::unique_ptr<std::streambuf> openDescriptorInput(const std::string& path, InputWait wait) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // The folder check below makes system calls that can change errno, so the reason is kept
    // first.
    const int error = errno;
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder and does not
    // count as missing.
    const bool folderMissing = !folder.empty() && !std::filesystem::is_directory(folder, ignored);
    throw InputFileError(std::strerror(error), folderMissing);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // When fstat fails, the zeroed status is no folder, so errno is taken; it is read before
    // close() can change it.
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw InputFileError(std::strerror(error), false);
  }
  return std::make_unique<DescriptorInput>(fd, std::move(wait));
}

}  // namespace xmas
