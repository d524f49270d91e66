#include "picture/picture_loader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "arithmetic/numbers.h"
#include "common/errors.h"
#include "display/image_block.h"

namespace xmas {

namespace {

struct PictureRecord {
  int16_t count = 0;
  int16_t value = 0;
};

PictureRecord parseRecord(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) raise(ErrorCode::IllegalFunctionCall);
  PictureRecord record;
  record.count = roundToInteger(parseNumber(text.substr(0, slash)));
  record.value = roundToInteger(parseNumber(text.substr(slash + 1)));
  return record;
}

// Fills one strip buffer. A run past the buffer's end, or one that leaves the running total
// below index 0, would store outside the buffer: the file is rejected instead.
void readStrip(PictureRecordReader& records, std::vector<uint16_t>& buffer,
               const LoadProgress& progress) {
  int32_t total = 0;
  while (total < STRIP_WORDS) {
    const PictureRecord record = parseRecord(records.readRecord());
    if (records.recordNumber() % PROGRESS_RECORDS == 0) progress();
    const int32_t end = total + record.count;
    if (end > STRIP_WORDS || end < 0) raise(ErrorCode::IllegalFunctionCall);
    for (int32_t i = total; i < end; ++i)
      buffer[static_cast<size_t>(i)] = static_cast<uint16_t>(record.value);
    total = end;
  }
}

}  // namespace

namespace {

// The file through the standard library; InputFileError with the system's reason.
std::filebuf openStandardFile(const std::string& fileName) {
  std::filebuf file;
  std::error_code error;
  const std::filesystem::path path(fileName);
  errno = 0;
  const bool directory = std::filesystem::is_directory(path, error);
  if (!directory && file.open(path, std::ios::in | std::ios::binary)) return file;
  const std::string reason = directory    ? std::strerror(EISDIR)
                             : errno != 0 ? std::strerror(errno)
                                          : "cannot be opened";
  const std::filesystem::path folder = path.parent_path();
  throw InputFileError(reason, !folder.empty() && !std::filesystem::is_directory(folder, error));
}

// Every way of opening a picture fails here, so that the report is the same whatever the
// platform: "Path not found" when the folder is missing, otherwise "File not found".
[[noreturn]] void raiseOpenFailure(const std::string& fileName, const InputFileError& e) {
  raise(e.folderMissing() ? ErrorCode::PathNotFound : ErrorCode::FileNotFound,
        fileName + ": " + e.what());
}

// The picture's bytes through the platform, which may read without blocking, or else through
// the standard library.
std::unique_ptr<std::streambuf> openInput(Surface& surface, const std::string& fileName,
                                          const LoadProgress& progress) {
  if (surface.platform != nullptr) {
    if (auto input = surface.platform->openInputFile(fileName, [&progress] { progress(); }))
      return input;
  }
  return std::make_unique<std::filebuf>(openStandardFile(fileName));
}

}  // namespace

std::filebuf openPictureFile(const std::string& fileName) {
  try {
    return openStandardFile(fileName);
  } catch (const InputFileError& e) {
    raiseOpenFailure(fileName, e);
  }
}

std::string imageHint(const std::string& fileName, std::string_view bytes) {
  const bool image =
      bytes.starts_with("\x89PNG\r\n") || bytes.starts_with("\xff\xd8\xff") ||
      bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a") ||
      (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP");
  if (!image) return {};
  return fileName +
         " is an image, not a picture file: make one with xmascard-picture encode IMAGE OUT.ddr";
}

void drawPicture(Surface& surface, PictureRecordReader& records, LoadProgress progress) {
  std::vector<uint16_t> buffer(STRIP_WORDS, 0);
  for (int s = 0; s < STRIP_COUNT; ++s) {
    readStrip(records, buffer, progress);
    const bool last = s == STRIP_COUNT - 1;
    putBlock(surface, 0, STRIP_ROWS[static_cast<size_t>(s)], buffer, last ? PUT_OR : PUT_COPY);
  }
}

void loadPicture(Surface& surface, const std::string& fileName, LoadProgress progress) {
  std::unique_ptr<std::streambuf> input;
  try {
    input = openInput(surface, fileName, progress);
  } catch (const InputFileError& e) {
    raiseOpenFailure(fileName, e);
  }
  PictureRecordReader records(*input);
  try {
    drawPicture(surface, records, progress);
  } catch (const InputFileError& e) {
    // What the bytes read so far have drawn stays; the file ends here.
    raise(ErrorCode::InputPastEndOfFile, fileName + ": " + e.what());
  } catch (CardError& e) {
    try {
      if (std::string hint = imageHint(fileName, records.firstBytes()); !hint.empty())
        e.addDetail(std::move(hint));
    } catch (const InputFileError&) {
      // the first bytes cannot be read on: no hint
    }
    throw;
  }
}

void loadPictureBytes(Surface& surface, std::string_view bytes) {
  std::stringbuf source{std::string(bytes), std::ios::in};
  PictureRecordReader records(source);
  drawPicture(surface, records);
}

}  // namespace xmas
