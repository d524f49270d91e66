#pragma once
// An output file that appears at its path only when it is complete. It is written under a
// temporary name in the target's own folder (so the rename stays on one file system) and
// renamed into place by commit(); a file left uncommitted is removed, and nothing we did not
// create is ever removed. A target that exists and is not a regular file (a terminal, a pipe,
// /dev/null, a device) is written in place: renaming over it would replace it. A symbolic link
// is followed, so that the file it points to is the one replaced; a link that leads nowhere
// (a loop) is refused.
//
// The temporary name carries the process id (".card.wav.4711.Xy12ab"), so that a run killed
// before it could clean up leaves names the next run for the same target knows as stale: it
// removes those whose process is gone, and only those.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/errors.h"

namespace xmas {

class OutputFile {
 public:
  // Creates the temporary file next to target. Throws OutputError.
  explicit OutputFile(std::filesystem::path target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // Where the bytes go until commit() (empty when the target is written in place).
  const std::filesystem::path& temporaryPath() const { return temporary_; }
  // The file the bytes go to now: the temporary file, or the target's own place (where a link
  // leads) when it is written in place.
  const std::filesystem::path& writtenPath() const {
    return temporary_.empty() ? inPlace_ : temporary_;
  }
  // The target as messages name it: its path, and where it leads when it is a link.
  const std::string& shownName() const { return shown_; }
  // The open temporary file, for writing through stdio; null after commit() or abandon().
  std::FILE* stream() const { return stream_; }

  // Writes bytes at the current position; throws OutputError on a short write.
  void write(const void* data, size_t size);
  void write(const std::string& text) { write(text.data(), text.size()); }
  // Pushes what is buffered to the system; throws OutputError.
  void flush();
  // Flushes, closes and renames the file into place. Throws OutputError (the temporary file is
  // then removed).
  void commit();
  // Closes and removes the temporary file; the target is left as it was.
  void abandon() noexcept;
  bool committed() const { return committed_; }

  // "cannot WHAT PATH: reason" from errno, PATH as shownName() has it.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::string shown_;
  std::filesystem::path inPlace_;   // a target that is no regular file, written where it is
  std::filesystem::path renameTo_;  // the target, or where its link points
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace xmas
