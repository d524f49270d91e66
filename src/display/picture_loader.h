#pragma once
// The picture file: count/value records that run-length encode five 640 x 70 image blocks.

#include <cstdint>
#include <string>
#include <string_view>

#include "display/surface.h"

namespace xmas {

constexpr int STRIP_COUNT = 5;
constexpr int STRIP_WORDS = 22405;

// Draws the picture file onto the active page. Errors: "File not found", "Path not found",
// "Input past end of file", "Illegal function call", "Overflow".
void loadPicture(Surface& surface, const std::string& fileName);
// The same from bytes already in memory (the fuzzer and the tools).
void loadPictureBytes(Surface& surface, std::string_view bytes);

// The value of the longest start of text that forms a number, 0 when none does.
double parseNumber(std::string_view text);

}  // namespace xmas
