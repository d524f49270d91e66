/*
 * Takes the changed runs row by row and writes each as a solid block of repeated pixels at its
 * scaled place. Pixels outside the runs are left alone, so `out` is a complete page only if it
 * already held one at the same factors.
 */
#include "backends/web/portable/prescale.h"

#include <cstddef>
#include <cstring>

namespace xmas_web {

using xmas::ColumnSpan;
using xmas::PAGE_HEIGHT;
using xmas::PAGE_WIDTH;
using xmas::PixelSize;

namespace {

// The page's pixels first..last of row y as the canvas's bytes, each repeated factors.width
// times across and on factors.height rows.
void prescaleSpan(const uint32_t* page, int y, ColumnSpan span, PixelSize factors, uint32_t* out) {
  const int width = PAGE_WIDTH * factors.width;
  uint32_t* row = out + static_cast<size_t>(y) * factors.height * width;
  for (int x = span.first; x <= span.last; ++x) {
    const uint32_t p = page[y * PAGE_WIDTH + x];
    // Swaps red and blue and keeps alpha and green: 0xFF112233 becomes 0xFF332211, which lies in
    // little-endian memory as 11 22 33 FF.
    const uint32_t rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    for (int k = 0; k < factors.width; ++k) row[x * factors.width + k] = rgba;
  }
  const size_t bytes = static_cast<size_t>(span.last - span.first + 1) * factors.width * 4;
  // The span's first output row is finished, so the remaining ones are copies of it.
  for (int k = 1; k < factors.height; ++k)
    std::memcpy(row + k * width + span.first * factors.width, row + span.first * factors.width,
                bytes);
}

}  // namespace

[[gnu::noinline]] void prescaleChanges(const xmas::PageChanges& found, const uint32_t* page,
                                       PixelSize factors, uint32_t* out) {
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (const ColumnSpan* s = found.rowBegin(y); s != found.rowEnd(y); ++s)
      prescaleSpan(page, y, *s, factors, out);
}

}  // namespace xmas_web
