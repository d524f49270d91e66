#include "picture/picture_loader.h"

#include <filesystem>
#include <sstream>
#include <vector>

#include "common/errors.h"
#include "common/numbers.h"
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

std::filebuf openPictureFile(const std::string& fileName) {
  std::filebuf file;
  std::error_code error;
  const std::filesystem::path path(fileName);
  if (!std::filesystem::is_directory(path, error) &&
      file.open(path, std::ios::in | std::ios::binary))
    return file;
  const std::filesystem::path directory = path.parent_path();
  if (!directory.empty() && !std::filesystem::is_directory(directory, error))
    raise(ErrorCode::PathNotFound);
  raise(ErrorCode::FileNotFound);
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
  std::filebuf file = openPictureFile(fileName);
  PictureRecordReader records(file);
  drawPicture(surface, records, progress);
}

void loadPictureBytes(Surface& surface, std::string_view bytes) {
  std::stringbuf source{std::string(bytes), std::ios::in};
  PictureRecordReader records(source);
  drawPicture(surface, records);
}

}  // namespace xmas
