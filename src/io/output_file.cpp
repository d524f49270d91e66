#include "io/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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

// The temporary name of a target: hidden, with the target's own name and the process's id in
// it, and made unique by mkstemp's six characters: ".card.wav.4711.Xy12ab".
std::string temporaryPrefix(const std::filesystem::path& place) {
  std::string prefix = ".";
  prefix += place.filename().string();
  prefix += '.';
  return prefix;
}

// The process id in a temporary name of ours for this target, or 0 when the name is not one.
pid_t temporaryOwner(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix)) return 0;
  const std::string_view rest = std::string_view(name).substr(prefix.size());
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool processAlive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A killed run leaves its temporaries behind. The next run to write the same target removes
// those whose process is gone: only regular files of this user's, never one a live run is
// writing (its process answers).
void removeStaleTemporaries(const std::filesystem::path& folder,
                            const std::filesystem::path& place) {
  const std::string prefix = temporaryPrefix(place);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = temporaryOwner(name, prefix);
    if (owner <= 0 || owner == ::getpid() || processAlive(owner)) continue;
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
      continue;
    ::unlink(entry.path().c_str());
  }
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
  std::error_code error;
  // The link itself stays: the rename goes to where it points. A link that cannot be
  // followed (a loop) is no place to write, and is never replaced.
  std::filesystem::path place = target_;
  if (std::filesystem::is_symlink(target_, error)) {
    place = std::filesystem::weakly_canonical(target_, error);
    if (error) throw failure("write", target_, error.message());
  }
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
  removeStaleTemporaries(folder, place);
  std::string name = temporaryPrefix(place);
  name += std::to_string(::getpid());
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
