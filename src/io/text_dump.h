#pragma once
// The text screen as a file: the headless card's --text-dump.

#include <string>

#include "machine/machine_shape.h"

namespace xmas {

// 25 lines of the 80 characters (bytes outside 32..126 as '?', 0 as a blank), then 25 lines of
// 160 upper-case hex digits, each cell's attribute byte.
std::string formatTextDump(const TextCells& cells);

}  // namespace xmas
