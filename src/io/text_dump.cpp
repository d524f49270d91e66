/*
 * Renders the cell array in two passes, first the characters and then the attributes, so each half
 * reads as a plain grid.
 */
#include "io/text_dump.h"

#include <cstdio>

namespace xmas {

std::string formatTextDump(const TextCells& cells) {
  std::string out;
  // Enough for both halves, 25 x 81 + 25 x 161 = 6050 of 6075 bytes.
  out.reserve(TEXT_ROWS * (TEXT_COLUMNS + 1) * 3);
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const uint8_t c = cells[row * TEXT_COLUMNS + column].character;
      out += c == 0 ? ' ' : (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    out += '\n';
  }
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const uint8_t a = cells[row * TEXT_COLUMNS + column].attribute;
      // High half first: attribute 0x1F becomes "1F".
      out += HEX[a >> 4];
      out += HEX[a & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace xmas
