#pragma once
// Rectangles of pixels in a caller's buffer of 16-bit words. Word i holds bytes 2i (low) and
// 2i + 1 (high); the bytes are: width, height (16-bit, low byte first), then each row as four
// plane rows of ceil(w / 8) bytes, plane 0 first, leftmost pixel in bit 7, rows unpadded.

#include <cstdint>
#include <span>

#include "display/surface.h"

namespace xmas {

enum PutAction : int16_t {
  PUT_OR = 0,
  PUT_AND = 1,
  PUT_INVERSE = 2,
  PUT_COPY = 3,
  PUT_XOR = 4,
};

// The bytes a block of w x h pixels takes: the header, then each row's four plane rows. In 64
// bits, as a header may claim 65535 x 65535.
constexpr int BLOCK_HEADER_BYTES = 4;
constexpr int64_t blockSizeBytes(int64_t w, int64_t h) {
  return BLOCK_HEADER_BYTES + h * PLANE_COUNT * ((w + 7) / 8);
}

// "Subscript out of range" when the buffer is too small. Pixels off the page read as 0.
void captureBlock(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                  std::span<uint16_t> buffer);
// "Illegal function call" unless the whole block lies on the page and the action is one of the
// five; "Subscript out of range" when the buffer is shorter than its header says.
void putBlock(Surface& surface, int16_t x, int16_t y, std::span<const uint16_t> buffer,
              int16_t action);

}  // namespace xmas
