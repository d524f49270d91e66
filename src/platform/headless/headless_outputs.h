#pragma once
// The text formats the headless card writes.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace xmas {

// 25 lines of the 80 characters (bytes outside 32..126 as '?', 0 as a blank), then 25 lines of
// 160 upper-case hex digits, each cell's attribute byte.
std::string formatTextDump(const TextCells& cells);

// Card time in seconds with three decimals: 1234 ms is "1.234".
std::string formatCardTime(int64_t milliseconds);

// One trace line without its line end: "1.234 pass 3", "menu", "choice 2", "phrase 17".
std::string traceLine(int64_t milliseconds, CardEvent event, int value);

}  // namespace xmas
