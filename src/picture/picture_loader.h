#pragma once
// The picture file: count/value records that run-length encode five 640 x 70 image blocks.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/surface.h"
#include "picture/picture_number.h"
#include "picture/picture_record.h"

namespace xmas {

constexpr int STRIP_COUNT = 5;
constexpr int STRIP_WORDS = 22405;
// Where each strip's block goes. The fifth starts one row early and is ORed onto the fourth's
// last row; row 349 is never drawn.
constexpr std::array<int16_t, STRIP_COUNT> STRIP_ROWS = {0, 70, 140, 210, 279};

// Called every PROGRESS_RECORDS records, and while the file keeps the loader waiting for bytes,
// so that a window stays responsive through a long or stalled load. It may throw to end the
// load (a closed window, a stop signal).
struct LoadProgress {
  void (*call)(void* context) = nullptr;
  void* context = nullptr;
  void operator()() const {
    if (call != nullptr) call(context);
  }
};
constexpr int PROGRESS_RECORDS = 256;

// Draws the picture file onto the active page. Errors: "File not found", "Path not found",
// "Input past end of file", "Illegal function call", "Overflow", "Out of memory" (a limit of
// picture_record.h passed). The file comes through the surface's platform (with none, it is
// not found); while the platform's read waits for bytes, progress is called. A file error
// carries the file and the system's reason as detail, and a failing file that is an image says
// so.
void loadPicture(Surface& surface, const std::string& fileName, LoadProgress progress = {});
// The same from bytes already in memory (the fuzzer and the tools).
void loadPictureBytes(Surface& surface, std::string_view bytes);

// A picture file that cannot be opened: "Path not found" when its directory is missing,
// otherwise "File not found", with the file and the reason as detail.
[[noreturn]] void raisePictureOpenFailure(const std::string& fileName, const InputFileError& e);
// "FILE is an image, not a picture file: ..." when the bytes start as a PNG, JPEG, GIF or WebP
// image does, otherwise empty.
std::string imageHint(const std::string& fileName, std::string_view firstBytes);
// Reads the five strips from records and puts each on the active page as it completes.
// "Illegal function call" also for a record that would store outside the strip buffer.
void drawPicture(Surface& surface, PictureRecordReader& records, LoadProgress progress = {});

}  // namespace xmas
