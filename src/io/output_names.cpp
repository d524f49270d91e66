#include "io/output_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/errors.h"

namespace xmas {

namespace fs = std::filesystem;

namespace {

// What identifies the file an output would replace: its resolved path and, when it exists,
// its device and inode. Nothing for a target that is not a regular file.
struct FileIdentity {
  fs::path resolved;
  dev_t device = 0;
  ino_t inode = 0;
  bool exists = false;

  bool same(const FileIdentity& other) const {
    if (exists && other.exists) return device == other.device && inode == other.inode;
    return resolved == other.resolved;
  }
};

std::optional<FileIdentity> identify(const std::string& path) {
  FileIdentity id;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    id.exists = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
  }
  std::error_code error;
  id.resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) id.resolved = fs::absolute(path, error).lexically_normal();
  return id;
}

}  // namespace

void checkDistinctOutputs(const std::vector<NamedOutput>& outputs) {
  std::vector<std::pair<const NamedOutput*, FileIdentity>> seen;
  for (const NamedOutput& output : outputs) {
    const std::optional<FileIdentity> id = identify(output.path);
    if (!id) continue;
    for (const auto& [earlier, earlierId] : seen) {
      if (!id->same(earlierId)) continue;
      std::string message = earlier->option;
      message += " ";
      message += earlier->path;
      message += " and ";
      message += output.option;
      message += " ";
      message += output.path;
      message += " are the same file: one would overwrite the other";
      throw UsageError(message);
    }
    seen.emplace_back(&output, *id);
  }
}

std::string outputFolderProblem(const std::string& path) {
  struct stat status {};
  // A device, a pipe or a terminal is written in place, wherever it lives.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "";
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (::stat(folder.c_str(), &status) != 0) return std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return std::strerror(ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

}  // namespace xmas
