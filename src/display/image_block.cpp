#include "display/image_block.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/errors.h"

namespace xmas {

namespace {

constexpr int HEADER_BYTES = BLOCK_HEADER_BYTES;
constexpr int MAX_ROW_BYTES = PLANE_STRIDE + 1;

// Byte i of a buffer of words: the low half of word i / 2 for even i, the high half for odd.
uint8_t blockByte(std::span<const uint16_t> buffer, size_t i) {
  return static_cast<uint8_t>(buffer[i / 2] >> ((i % 2) * 8));
}

// count bytes from byte start of the buffer, two at a time where the words allow.
void readBlockBytes(std::span<const uint16_t> buffer, size_t start, int32_t count, uint8_t* out) {
  int32_t j = 0;
  if (start % 2 != 0 && count > 0) out[j++] = blockByte(buffer, start);
  const uint16_t* word = buffer.data() + (start + static_cast<size_t>(j)) / 2;
  for (; j + 1 < count; j += 2, ++word) {
    out[j] = static_cast<uint8_t>(*word);
    out[j + 1] = static_cast<uint8_t>(*word >> 8);
  }
  if (j < count) out[j] = blockByte(buffer, start + static_cast<size_t>(j));
}

void setBlockByte(std::span<uint16_t> buffer, size_t i, uint8_t value) {
  uint16_t& word = buffer[i / 2];
  word = (i % 2) == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                      : static_cast<uint16_t>((word & 0x00FF) | (value << 8));
}

int64_t bufferBytes(size_t words) {
  return static_cast<int64_t>(words) * 2;
}

int64_t planeRowBytes(int64_t width) {
  return (width + 7) / 8;
}

// Byte k of a plane row of the page, 0 off the page.
uint8_t pageByte(const uint8_t* row, int32_t k) {
  return row == nullptr || k < 0 || k >= PLANE_STRIDE ? 0 : row[k];
}

// The eight pixels from x = 8 * k + shift on, taken from page bytes k and k + 1.
uint8_t bitsAt(const uint8_t* row, int32_t k, int shift) {
  const unsigned high = pageByte(row, k);
  if (shift == 0) return static_cast<uint8_t>(high);
  const unsigned low = pageByte(row, k + 1);
  return static_cast<uint8_t>((high << shift) | (low >> (8 - shift)));
}

struct OrBits {
  static uint8_t apply(uint8_t page, uint8_t block) { return page | block; }
};
struct AndBits {
  static uint8_t apply(uint8_t page, uint8_t block) { return page & block; }
};
struct InverseBits {
  static uint8_t apply(uint8_t, uint8_t block) { return static_cast<uint8_t>(~block); }
};
struct CopyBits {
  static uint8_t apply(uint8_t, uint8_t block) { return block; }
};
struct XorBits {
  static uint8_t apply(uint8_t page, uint8_t block) { return page ^ block; }
};

// Where one plane row of a block lands on a page row: the page bytes it touches and the shift
// that lines the block's bits up with them.
struct RowPlacement {
  int32_t firstByte;
  int32_t lastByte;
  int shift;  // the block's left edge x mod 8
  uint8_t firstMask;
  uint8_t lastMask;
};

RowPlacement placeRow(int32_t x, int32_t width) {
  const int32_t right = x + width - 1;
  RowPlacement placement{x / 8, right / 8, x % 8, static_cast<uint8_t>(0xFFu >> (x % 8)),
                         static_cast<uint8_t>(0xFFu << (7 - right % 8))};
  if (placement.firstByte == placement.lastByte) {
    placement.firstMask = placement.lastMask =
        static_cast<uint8_t>(placement.firstMask & placement.lastMask);
  }
  return placement;
}

// Lines one plane row of the block up with the page bytes it lands on. padded holds the row's
// rowBytes bytes between a zero byte before and one after.
void alignRow(const uint8_t* padded, int32_t rowBytes, int shift, uint8_t* aligned) {
  for (int32_t j = 0; j <= rowBytes; ++j) {
    const unsigned bits = (unsigned{padded[j]} << (8 - shift)) | (unsigned{padded[j + 1]} >> shift);
    aligned[j] = static_cast<uint8_t>(bits);
  }
}

// Combines the aligned bits into a page row: whole bytes inside, the two end bytes masked.
template <typename Action>
void combineRow(uint8_t* page, const uint8_t* aligned, const RowPlacement& at) {
  auto merge = [&](int32_t k, uint8_t bits, uint8_t mask) {
    const uint8_t result = Action::apply(page[k], bits);
    page[k] = static_cast<uint8_t>((page[k] & ~mask) | (result & mask));
  };
  merge(at.firstByte, aligned[0], at.firstMask);
  if (at.lastByte == at.firstByte) return;
  uint8_t* inside = page + at.firstByte + 1;
  const int32_t count = at.lastByte - at.firstByte - 1;
  for (int32_t j = 0; j < count; ++j) inside[j] = Action::apply(inside[j], aligned[j + 1]);
  merge(at.lastByte, aligned[at.lastByte - at.firstByte], at.lastMask);
}

template <typename Action>
void putRows(Page& page, int32_t x, int32_t y, int32_t width, int32_t height,
             std::span<const uint16_t> buffer) {
  const RowPlacement at = placeRow(x, width);
  const auto rowBytes = static_cast<int32_t>(planeRowBytes(width));
  std::array<uint8_t, MAX_ROW_BYTES + 2> padded{};
  std::array<uint8_t, MAX_ROW_BYTES + 1> aligned{};
  size_t next = HEADER_BYTES;
  for (int32_t r = 0; r < height; ++r) {
    for (int p = 0; p < PLANE_COUNT; ++p) {
      readBlockBytes(buffer, next, rowBytes, padded.data() + 1);
      next += static_cast<size_t>(rowBytes);
      padded[static_cast<size_t>(rowBytes) + 1] = 0;
      // Unshifted, the row and its trailing zero already line up with the page bytes.
      const uint8_t* bits = padded.data() + 1;
      if (at.shift != 0) {
        alignRow(padded.data(), rowBytes, at.shift, aligned.data());
        bits = aligned.data();
      }
      uint8_t* pageRow = page.planes[p].data() + (y + r) * PLANE_STRIDE;
      combineRow<Action>(pageRow, bits, at);
    }
    page.markWritten(y + r, at.firstByte, at.lastByte);
  }
}

// The far corner x + w - 1 (or y + h - 1) as a 16-bit sum: off the page, or carried out of
// 16 bits, the block does not fit.
bool farEdgeFits(int16_t start, uint16_t extent, int32_t last) {
  const uint32_t sum = uint32_t{static_cast<uint16_t>(start)} + uint16_t(extent - 1u);
  if (sum > 0xFFFF) return false;
  const auto far = static_cast<int16_t>(static_cast<uint16_t>(sum));
  return far >= 0 && far <= last;
}

}  // namespace

void captureBlock(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                  std::span<uint16_t> buffer) {
  if (!surface.inCardMode()) raise(ErrorCode::IllegalFunctionCall);
  placeCurrentPoint(surface, Point{x1, y1});
  placeCurrentPoint(surface, Point{x2, y2});
  const int32_t left = std::min(x1, x2);
  const int32_t top = std::min(y1, y2);
  const int32_t width = std::abs(int32_t{x2} - x1) + 1;
  const int32_t height = std::abs(int32_t{y2} - y1) + 1;
  if (bufferBytes(buffer.size()) < blockSizeBytes(width, height)) {
    raise(ErrorCode::SubscriptOutOfRange);
  }
  setBlockByte(buffer, 0, static_cast<uint8_t>(width));
  setBlockByte(buffer, 1, static_cast<uint8_t>(width >> 8));
  setBlockByte(buffer, 2, static_cast<uint8_t>(height));
  setBlockByte(buffer, 3, static_cast<uint8_t>(height >> 8));
  const auto rowBytes = static_cast<int32_t>(planeRowBytes(width));
  const int32_t firstByte = left >= 0 ? left / 8 : -((7 - left) / 8);  // rounded down
  const int shift = static_cast<int>(left - firstByte * 8);
  const int spare = rowBytes * 8 - width;  // bits past the width in the last byte
  const auto lastMask = static_cast<uint8_t>(0xFFu << spare);
  const Page& page = surface.active();
  size_t next = HEADER_BYTES;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = top + r;
    for (int p = 0; p < PLANE_COUNT; ++p) {
      const uint8_t* row =
          y >= 0 && y < PAGE_HEIGHT ? page.planes[p].data() + y * PLANE_STRIDE : nullptr;
      for (int32_t j = 0; j < rowBytes; ++j) {
        uint8_t bits = bitsAt(row, firstByte + j, shift);
        if (j == rowBytes - 1) bits &= lastMask;
        setBlockByte(buffer, next++, bits);
      }
    }
  }
}

void putBlock(Surface& surface, int16_t x, int16_t y, std::span<const uint16_t> buffer,
              int16_t action) {
  if (!surface.inCardMode()) raise(ErrorCode::IllegalFunctionCall);
  placeCurrentPoint(surface, Point{x, y});
  if (bufferBytes(buffer.size()) < HEADER_BYTES) raise(ErrorCode::SubscriptOutOfRange);
  const auto width = static_cast<uint16_t>(blockByte(buffer, 0) | blockByte(buffer, 1) << 8);
  const auto height = static_cast<uint16_t>(blockByte(buffer, 2) | blockByte(buffer, 3) << 8);
  if (!farEdgeFits(x, width, PAGE_WIDTH - 1) || !farEdgeFits(y, height, PAGE_HEIGHT - 1)) {
    raise(ErrorCode::IllegalFunctionCall);
  }
  if (action < PUT_OR || action > PUT_XOR) raise(ErrorCode::IllegalFunctionCall);
  // A header that claims more rows than the buffer holds would read past its end.
  if (bufferBytes(buffer.size()) < blockSizeBytes(width, height)) {
    raise(ErrorCode::SubscriptOutOfRange);
  }
  Page& page = surface.active();
  switch (action) {
    case PUT_OR:
      putRows<OrBits>(page, x, y, width, height, buffer);
      break;
    case PUT_AND:
      putRows<AndBits>(page, x, y, width, height, buffer);
      break;
    case PUT_INVERSE:
      putRows<InverseBits>(page, x, y, width, height, buffer);
      break;
    case PUT_COPY:
      putRows<CopyBits>(page, x, y, width, height, buffer);
      break;
    default:
      putRows<XorBits>(page, x, y, width, height, buffer);
      break;
  }
}

}  // namespace xmas
