#pragma once
// A card-mode surface and pixel-set helpers for the draw-command and font tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "common/errors.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "support/surface_fixture.h"

namespace xmas::test_support {

// The pixels of a horizontal, vertical or 45-degree run from a to b, both ends included.
inline PixelSet straightRun(Pixel a, Pixel b) {
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  const int sx = sign(b.first - a.first), sy = sign(b.second - a.second);
  PixelSet run{a};
  for (Pixel p = a; p != b;) {
    p = {p.first + sx, p.second + sy};
    run.insert(p);
  }
  return run;
}

inline PixelSet joined(std::initializer_list<PixelSet> parts) {
  PixelSet all;
  for (const PixelSet& part : parts) all.insert(part.begin(), part.end());
  return all;
}

inline PixelSet shifted(const PixelSet& pixels, int dx, int dy) {
  PixelSet moved;
  for (const auto& [x, y] : pixels) moved.insert({x + dx, y + dy});
  return moved;
}

// The error a call raises, or nothing when it returns normally.
inline std::optional<ErrorCode> errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CardError& e) {
    return e.code();
  }
  return std::nullopt;
}

}  // namespace xmas::test_support
