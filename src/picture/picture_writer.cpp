/*
 * Turns a page into text by putting it on a temporary surface, capturing that strip by strip and
 * run-length encoding each strip on its own, so no run crosses two strips.
 */
#include "picture/picture_writer.h"

#include <memory>
#include <vector>

#include "display/image_block.h"
#include "picture/picture_loader.h"

namespace xmas {

namespace {

constexpr int16_t STRIP_HEIGHT = 70;

void appendRuns(std::string& out, const std::vector<uint16_t>& words) {
  size_t start = 0;
  while (start < words.size()) {
    size_t end = start + 1;
    while (end < words.size() && words[end] == words[start]) ++end;
    out += std::to_string(end - start);
    out += '/';
    // Words print as signed: 0, 0, 65535 gives 2/0 and then 1/-1.
    out += std::to_string(static_cast<int16_t>(words[start]));
    out += "\r\n";
    start = end;
  }
}

}  // namespace

std::string encodePictureFile(const IndexPage& page) {
  // A surface is two whole pages: too large for the stack.
  auto surface = std::make_unique<Surface>();
  setCardScreen(*surface, 0, 0);
  writeActivePage(*surface, page);
  std::string out;
  for (const int16_t top : STRIP_ROWS) {
    // Zeroed anew each pass, so the words past the block hold nothing of the previous strip.
    std::vector<uint16_t> strip(STRIP_WORDS, 0);
    captureBlock(*surface, 0, top, PAGE_WIDTH - 1, static_cast<int16_t>(top + STRIP_HEIGHT - 1),
                 strip);
    appendRuns(out, strip);
  }
  return out;
}

}  // namespace xmas
