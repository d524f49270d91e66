#pragma once
// The text formats the headless card writes.

#include <cstdint>
#include <string>

#include "io/card_trace.h"  // the trace lines, shared with the window
#include "platform/platform.h"

namespace xmas {

// 25 lines of the 80 characters (bytes outside 32..126 as '?', 0 as a blank), then 25 lines of
// 160 upper-case hex digits, each cell's attribute byte.
std::string formatTextDump(const TextCells& cells);

}  // namespace xmas
