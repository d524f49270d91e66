#pragma once
// The pen state of the draw-command language that is not the surface's current point or
// drawing colour. It lives in the Surface because the primitives reset its fractions whenever
// they set the current point; the draw-command interpreter (vectext/) owns its meaning.

#include <cstdint>
#include <optional>

namespace xmas {

struct Surface;

struct PenRotation {
  float k = 1.0f;   // cos
  float kv = 0.0f;  // -(sin * aspect)
  float kh = 0.0f;  // sin / aspect
};

struct DrawPen {
  uint8_t scale = 0;  // 0: not set, moves unscaled; else n units cover n * scale / 4 pixels
  std::optional<PenRotation> rotation;
  bool blind = false;     // B: the next move draws nothing
  bool noUpdate = false;  // N: the next move leaves the position where it was
  uint8_t fractionX = 128;
  uint8_t fractionY = 128;
};

// The start state: no scale, no rotation, no prefixes, fractions one half, and the position
// at the centre of the page. Called on every mode set and every clear of the card screen.
void resetDrawPen(Surface& surface);

}  // namespace xmas
