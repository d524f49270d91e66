#pragma once
// Which plane bytes of a page were written since a presenter last looked: one bit per byte
// column (eight pixels) of each row, kept by the drawing itself. The snow writes about 800
// pixels a pass, so finding them here costs a few hundred word tests instead of comparing
// 112 000 bytes of planes.

#include <array>
#include <bit>
#include <cstdint>

#include "machine/machine_shape.h"

namespace xmas {

class PageDamage {
 public:
  static constexpr int WORDS_PER_ROW = (PLANE_STRIDE + 63) / 64;

  void markByte(int row, int byteColumn) {
    rows_[static_cast<size_t>(row)][static_cast<size_t>(byteColumn >> 6)] |= uint64_t{1}
                                                                             << (byteColumn & 63);
  }
  // Byte columns first..last of one row, first <= last.
  void markBytes(int row, int first, int last) {
    auto& words = rows_[static_cast<size_t>(row)];
    for (int w = first >> 6; w <= last >> 6; ++w) {
      const int from = w == first >> 6 ? first & 63 : 0;
      const int to = w == last >> 6 ? last & 63 : 63;
      const uint64_t upTo = to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1;
      words[static_cast<size_t>(w)] |= upTo & ~((uint64_t{1} << from) - 1);
    }
  }
  // The whole page: cleared, copied onto or entered anew.
  void markAll() { all_ = true; }
  // Everything the other record marks, marked here too.
  void add(const PageDamage& other) {
    all_ = all_ || other.all_;
    for (size_t y = 0; y < rows_.size(); ++y)
      for (size_t w = 0; w < rows_[y].size(); ++w) rows_[y][w] |= other.rows_[y][w];
  }

  bool all() const { return all_; }
  bool rowTouched(int row) const {
    const auto& words = rows_[static_cast<size_t>(row)];
    uint64_t any = 0;
    for (uint64_t w : words) any |= w;
    return any != 0;
  }
  // Calls run(first, last) for each run of marked byte columns of the row, left to right.
  template <typename Run>
  void forEachRun(int row, Run run) const {
    const auto& words = rows_[static_cast<size_t>(row)];
    int start = -1;
    for (int w = 0; w < WORDS_PER_ROW; ++w) {
      uint64_t bits = words[static_cast<size_t>(w)];
      int at = 0;  // bits below `at` of this word are done
      while (at < 64) {
        if (start < 0) {
          if (bits == 0) break;
          const int zeros = std::countr_zero(bits);
          start = w * 64 + at + zeros;
          bits >>= zeros;
          at += zeros;
        }
        const int ones = std::countr_one(bits);
        at += ones;
        bits = ones == 64 ? 0 : bits >> ones;
        if (at < 64) {
          run(start, w * 64 + at - 1);
          start = -1;
        }
      }
    }
    if (start >= 0) run(start, WORDS_PER_ROW * 64 - 1);
  }
  // Calls byte(column) for each marked byte column of the row, left to right.
  template <typename Byte>
  void forEachByte(int row, Byte byte) const {
    const auto& words = rows_[static_cast<size_t>(row)];
    for (int w = 0; w < WORDS_PER_ROW; ++w)
      for (uint64_t bits = words[static_cast<size_t>(w)]; bits != 0; bits &= bits - 1)
        byte(w * 64 + std::countr_zero(bits));
  }
  void clear() {
    all_ = false;
    rows_ = {};
  }

 private:
  std::array<std::array<uint64_t, WORDS_PER_ROW>, PAGE_HEIGHT> rows_{};
  bool all_ = true;  // a page no presenter has seen yet is new everywhere
};

}  // namespace xmas
