#pragma once
// The line of a progress bar on a terminal, as the card shows a video being made.

#include <string>

namespace xmas {

// The line for a terminal `columns` wide, at most columns - 1 characters where the numbers
// fit: the bar, the percentage of `done` (0..1), the time so far and the time left ("-:--"
// until the pace shows; "0:00" on the last line).
std::string progressLine(double done, double elapsedSeconds, bool last, int columns);

}  // namespace xmas
