#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace xmas {

namespace {

std::string reason() {
  return std::strerror(errno);
}

// "cannot WHAT PATH: WHY", built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a
// chain of operator+ that starts with a literal.
OutputError failure(const std::string& what, const std::filesystem::path& path,
                    const std::string& why) {
  std::string message = "cannot ";
  message += what;
  message += ' ';
  message += path.string();
  message += ": ";
  message += why;
  return OutputError(message);
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
  std::error_code error;
  // The link itself stays: the rename goes to where it points.
  const std::filesystem::path resolved = std::filesystem::is_symlink(target_, error)
                                             ? std::filesystem::weakly_canonical(target_, error)
                                             : target_;
  const std::filesystem::path place = error ? target_ : resolved;
  struct stat existing {};
  if (::stat(place.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    const int fd = ::open(place.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw failure("write", target_, reason());
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const std::string why = reason();
      ::close(fd);
      throw failure("write", target_, why);
    }
    return;
  }
  renameTo_ = place;
  std::filesystem::path folder = place.parent_path();
  if (folder.empty()) folder = ".";
  // A hidden name with the target's own in it, unique through mkstemp's six letters.
  std::string name = ".";
  name += place.filename().string();
  name += ".XXXXXX";
  std::string pattern = (folder / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw failure("write", target_, reason());
  temporary_ = pattern;
  // mkstemp makes the file 0600; an output is an ordinary file, readable as the umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const std::string why = reason();
    ::close(fd);
    ::unlink(temporary_.c_str());
    throw failure("write", target_, why);
  }
}

OutputFile::~OutputFile() {
  if (!committed_) abandon();
}

void OutputFile::fail(const std::string& what) const {
  throw failure(what, target_, reason());
}

void OutputFile::write(const void* data, size_t size) {
  if (size == 0) return;
  if (stream_ == nullptr || std::fwrite(data, 1, size, stream_) != size) fail("write");
}

void OutputFile::flush() {
  if (stream_ == nullptr || std::fflush(stream_) != 0) fail("write");
}

void OutputFile::commit() {
  try {
    flush();
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) fail("write");
    if (!temporary_.empty() && ::rename(temporary_.c_str(), renameTo_.c_str()) != 0) fail("write");
  } catch (const OutputError&) {
    abandon();
    throw;
  }
  committed_ = true;
}

void OutputFile::abandon() noexcept {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

}  // namespace xmas
