#include "present/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace xmas {

namespace {

// Minutes and seconds: "1:15".
std::string clockText(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string progressLine(double done, double elapsedSeconds, bool last, int columns) {
  // The first frames carry the encoders' start and the first keyframe: the time left is said
  // once a second of work and a few percent show the pace.
  const bool paced = done >= 0.03 && elapsedSeconds >= 1.0;
  const std::string left = last    ? "0:00"
                           : paced ? clockText(elapsedSeconds * (1 - done) / done)
                                   : "-:--";
  char tail[64];
  std::snprintf(tail, sizeof tail, " %3d%%  %s elapsed  %s left", static_cast<int>(done * 100),
                clockText(elapsedSeconds).c_str(), left.c_str());
  // The bar takes what the width leaves, so that the line never wraps.
  const int room = columns - 1 - static_cast<int>(std::strlen(tail)) - 2;
  std::string line;
  if (room >= 5) {
    const int bar = std::min(room, 40);
    const int filled = static_cast<int>(done * bar);
    line = "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(bar - filled), '.') + "]";
  }
  return line + tail;
}

}  // namespace xmas
