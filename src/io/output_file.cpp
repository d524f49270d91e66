#include "io/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

namespace xmas {

namespace {

std::string reason() {
  return std::strerror(errno);
}

// "cannot WHAT PATH: WHY", built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a
// chain of operator+ that starts with a literal.
OutputError failure(const std::string& what, const std::string& path, const std::string& why) {
  std::string message = "cannot ";
  message += what;
  message += ' ';
  message += path;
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

// A temporary name of ours, ".NAME.PID.XXXXXX": the process id in it, or 0 when the name is
// not one; `target` gets NAME.
pid_t temporaryOwner(std::string_view name, std::string_view& target) {
  constexpr size_t kUnique = 6;  // mkstemp's characters
  if (name.size() < 1 + 1 + 1 + 1 + 1 + kUnique || name[0] != '.') return 0;
  const size_t uniqueDot = name.size() - kUnique - 1;
  if (name[uniqueDot] != '.') return 0;
  for (const char c : name.substr(uniqueDot + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  const std::string_view rest = name.substr(1, uniqueDot - 1);  // "NAME.PID"
  const size_t pidDot = rest.rfind('.');
  if (pidDot == 0 || pidDot == std::string_view::npos || pidDot + 1 == rest.size()) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(pidDot + 1)) {
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  target = rest.substr(0, pidDot);
  return pid;
}

bool processAlive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A run that was killed (SIGKILL, a power cut) leaves its temporaries behind. The next run to
// write the same target removes those whose process is gone; the first to write anything into
// the folder also removes other targets' once they are old enough that no run on another host
// sharing the folder can still be writing them. Only regular files of this user's go, by
// their own name (a link is never followed), and never one whose process answers.
constexpr auto kLeftoverAge = std::chrono::minutes(10);

void removeStaleTemporaries(const std::filesystem::path& folder,
                            const std::filesystem::path& place) {
  static std::mutex sweptLock;
  static std::set<std::filesystem::path> swept;
  bool others = false;
  {
    std::error_code error;
    const std::filesystem::path key = std::filesystem::weakly_canonical(folder, error);
    const std::lock_guard<std::mutex> hold(sweptLock);
    others = swept.insert(error ? folder : key).second;
  }
  const std::string own = place.filename().string();
  const auto now = std::chrono::system_clock::now();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::string_view target;
    const pid_t owner = temporaryOwner(name, target);
    const bool mine = target == own;
    if (owner <= 0 || (!mine && !others)) continue;
    if (owner == ::getpid() || processAlive(owner)) continue;
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
      continue;
    if (!mine && now - std::chrono::system_clock::from_time_t(status.st_mtime) < kLeftoverAge)
      continue;
    ::unlink(entry.path().c_str());
  }
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path target)
    : target_(std::move(target)), shown_(target_.string()) {
  std::error_code error;
  // The link itself stays: the rename goes to where it points. A link that cannot be
  // followed (a loop) is no place to write, and is never replaced.
  std::filesystem::path place = target_;
  if (std::filesystem::is_symlink(target_, error)) {
    place = std::filesystem::weakly_canonical(target_, error);
    if (error) throw failure("write", shown_, error.message());
  }
  // A message about a link names where it leads: "card.wav (a link to /dev/full)".
  if (place != target_) shown_ += " (a link to " + place.string() + ")";
  struct stat existing {};
  if (::stat(place.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    inPlace_ = place;
    const int fd = ::open(place.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw failure("write", shown_, reason());
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const std::string why = reason();
      ::close(fd);
      throw failure("write", shown_, why);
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
  if (fd < 0) throw failure("write", shown_, reason());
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
    throw failure("write", shown_, why);
  }
}

OutputFile::~OutputFile() {
  if (!committed_) abandon();
}

void OutputFile::fail(const std::string& what) const {
  throw failure(what, shown_, reason());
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
