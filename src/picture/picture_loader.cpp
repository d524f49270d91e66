/*
 * Decodes a picture file strip by strip onto the active page. loadPicture opens the input through
 * the platform and wraps it in a record reader; drawPicture expands records into one strip buffer
 * and puts each full strip on the page before reading the next. A failure midway therefore leaves
 * the earlier strips drawn. File errors are turned into card errors on the way out, with the
 * file's name as detail.
 */
#include "picture/picture_loader.h"

#include <memory>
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

// Splits at the first slash. "3/&HFFFF" gives count 3 and value -1, which readStrip stores as the
// word 0xFFFF; an empty side counts as 0.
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
  // Wider than the record's 16 bits, so that total + count cannot overflow before it is checked.
  int32_t total = 0;
  while (total < STRIP_WORDS) {
    const PictureRecord record = parseRecord(records.readRecord());
    if (records.recordNumber() % PROGRESS_RECORDS == 0) progress();
    // A count of 0 stores nothing, and a negative one moves the position back so that later runs
    // overwrite those words. The last run must end exactly on STRIP_WORDS, as none carries over
    // into the next strip.
    const int32_t end = total + record.count;
    if (end > STRIP_WORDS || end < 0) raise(ErrorCode::IllegalFunctionCall);
    for (int32_t i = total; i < end; ++i)
      buffer[static_cast<size_t>(i)] = static_cast<uint16_t>(record.value);
    total = end;
  }
}

}  // namespace

namespace {

// The picture's bytes through the platform.
std::unique_ptr<InputBytes> openInput(Surface& surface, const std::string& fileName,
                                      const LoadProgress& progress) {
  if (surface.platform == nullptr) throw InputFileError("no host reads files here", false);
  // The callback holds progress by reference; it belongs to loadPicture and outlives the input.
  return surface.platform->openInputFile(fileName, [&progress] { progress(); });
}

}  // namespace

void raisePictureOpenFailure(const std::string& fileName, const InputFileError& e) {
  raise(e.folderMissing() ? ErrorCode::PathNotFound : ErrorCode::FileNotFound,
        fileName + ": " + e.what());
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
  // Reused without clearing: readStrip returns only once every word has been written for the
  // current strip.
  std::vector<uint16_t> buffer(STRIP_WORDS, 0);
  for (int s = 0; s < STRIP_COUNT; ++s) {
    readStrip(records, buffer, progress);
    const bool last = s == STRIP_COUNT - 1;
    // ORing also merges the last strip with whatever the page already held in its rows, since
    // nothing here clears them.
    putBlock(surface, 0, STRIP_ROWS[static_cast<size_t>(s)], buffer, last ? PUT_OR : PUT_COPY);
  }
}

void loadPicture(Surface& surface, const std::string& fileName, LoadProgress progress) {
  // Declared outside the try because the reader goes on using it while drawing.
  std::unique_ptr<InputBytes> input;
  try {
    input = openInput(surface, fileName, progress);
  } catch (const InputFileError& e) {
    raisePictureOpenFailure(fileName, e);
  }
  PictureRecordReader records(*input);
  try {
    drawPicture(surface, records, progress);
  } catch (const InputFileError& e) {
    // What the bytes read so far have drawn stays; the file ends here.
    raise(ErrorCode::InputPastEndOfFile, fileName + ": " + e.what());
  } catch (CardError& e) {
    // The hint is added to the exception in flight, caught by reference, so the rethrow carries
    // it. A failure to fetch the first bytes is swallowed to keep the original error.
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
  // Holds its own copy of the bytes and must outlive the reader built on it.
  MemoryInput source{std::string(bytes)};
  PictureRecordReader records(source);
  drawPicture(surface, records);
}

}  // namespace xmas
