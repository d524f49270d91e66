/*
 * Runs pen command text against a surface, one letter at a time. The scanner supplies letters and
 * numbers; the interpreter turns them into moves, pen settings, fills or nested strings. Relative
 * moves are scaled, rotated, drawn and then added to the current point, while absolute ones skip
 * the first two steps. Scale, rotation and colour live in the surface and carry over to the next
 * call, but the B and N prefixes last for one move only.
 */
#include "vectext/draw_commands.h"

#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "arithmetic/wrap16.h"
#include "common/errors.h"
#include "display/primitives.h"

namespace xmas {

namespace {

// pi / 180 as the single-precision constant the angle commands multiply by.
constexpr float RADIANS_PER_DEGREE = 0.0174532924f;

// One unit of travel, with y growing downwards. Diagonals step a full unit on both axes, so G5
// moves by (-5, 5).
struct Direction {
  int16_t x;
  int16_t y;
};

std::optional<Direction> moveDirection(char command) {
  switch (command) {
    case 'U':
      return Direction{0, -1};
    case 'D':
      return Direction{0, 1};
    case 'L':
      return Direction{-1, 0};
    case 'R':
      return Direction{1, 0};
    case 'E':
      return Direction{1, -1};
    case 'F':
      return Direction{1, 1};
    case 'G':
      return Direction{-1, 1};
    case 'H':
      return Direction{-1, -1};
    default:
      return std::nullopt;
  }
}

// Each move is truncated on its own: no remainder carries to the next one.
int16_t scaleUnits(int16_t units, uint8_t scale) {
  // Scale 0 leaves the units as they are, just as scale 4 does. At scale 5, 3 units give 15 / 4 =
  // 3 pixels, and -3 give -3.
  if (scale == 0) return units;
  return static_cast<int16_t>(mul16(units, static_cast<int16_t>(scale)) / 4);
}

// A rotated offset in 8-bit fixed point: its whole pixels, plus one more when its fraction
// carries out of the pen's sub-pixel fraction for that axis.
int16_t fixedPointPixels(float offset, uint8_t& fraction) {
  // The shift rounds down and the low byte is always a positive remainder, so negative offsets
  // work too. With a fraction of 128, 2.75 becomes 704: 2 pixels and 192 over, and 192 + 128 = 320
  // carries to 3 pixels, leaving 64. An offset of -0.25 becomes -64: -1 pixel and 192 over, which
  // carries to 0.
  const auto fixed = static_cast<int32_t>(std::nearbyint(offset * 256.0f));
  int16_t pixels = wrap16(fixed >> 8);
  const unsigned sum = unsigned{fraction} + static_cast<unsigned>(fixed & 0xFF);
  if (sum > 0xFF) pixels = add16(pixels, 1);
  fraction = static_cast<uint8_t>(sum & 0xFF);
  return pixels;
}

PenRotation rotationFor(int16_t degrees) {
  const float theta = static_cast<float>(degrees) * RADIANS_PER_DEGREE;
  const float sine = std::sin(theta);
  // The sine terms move length from one axis to the other, so one is multiplied by the aspect and
  // the other divided by it; the cosine stays within an axis and needs no correction. Zero degrees
  // gives 1 and no cross terms, which leaves whole-pixel moves unchanged.
  return PenRotation{std::cos(theta), -(sine * CARD_ASPECT), sine / CARD_ASPECT};
}

bool onPage(Point p) {
  return p.x >= 0 && p.x < PAGE_WIDTH && p.y >= 0 && p.y < PAGE_HEIGHT;
}

class DrawInterpreter {
 public:
  DrawInterpreter(Surface& surface, std::string_view text, const VariableResolver* resolver)
      : surface_(surface), pen_(surface.pen), scanner_(text, resolver) {}

  void run() {
    while (scanner_.nextCommandAvailable()) execute(*scanner_.fetch());
  }

 private:
  void execute(char command) {
    if (const std::optional<Direction> d = moveDirection(command)) {
      // A letter without a number moves one unit: U is the same as U1.
      const int16_t n = scanner_.readOptionalNumber().value_or(1);
      moveBy(mul16(d->x, n), mul16(d->y, n));
      return;
    }
    switch (command) {
      case 'M':
        return moveCommand();
      case 'A':
        return angleCommand();
      case 'T':
        return turnAngleCommand();
      case 'B':
        // B and N stay set through colour, scale or angle commands and into a substring, until the
        // next move uses them up.
        pen_.blind = true;
        return;
      case 'N':
        pen_.noUpdate = true;
        return;
      case 'X':
        return substringCommand();
      case 'C':
        return colourCommand();
      case 'S':
        return scaleCommand();
      case 'P':
        return paintCommand();
      default:
        raise(ErrorCode::IllegalFunctionCall);
    }
  }

  int16_t requiredNumber() {
    const std::optional<int16_t> n = scanner_.readOptionalNumber();
    if (!n) raise(ErrorCode::IllegalFunctionCall);
    return *n;
  }

  // A number where the text must not end yet (M, TA and P arguments).
  int16_t numberHere() {
    const std::optional<char> c = scanner_.fetch();
    if (!c) raise(ErrorCode::IllegalFunctionCall);
    return scanner_.readNumberFrom(*c);
  }

  void expectComma() {
    const std::optional<char> c = scanner_.fetch();
    // An empty result differs from a comma as well, so text that ends here raises the same error.
    if (c != ',') raise(ErrorCode::IllegalFunctionCall);
  }

  void moveCommand() {
    const std::optional<char> first = scanner_.fetch();
    if (!first) raise(ErrorCode::IllegalFunctionCall);
    // Only the first coordinate's sign tells a relative move from an absolute one.
    const bool relative = *first == '+' || *first == '-';
    // The first character is already fetched, so it is handed on as the start of the number. M+5,3
    // is relative, but M5,+3 goes to the point (5, 3).
    const int16_t x = scanner_.readNumberFrom(*first);
    expectComma();
    const int16_t y = numberHere();
    if (relative) {
      moveBy(x, y);
    } else {
      moveTo(Point{x, y});
    }
  }

  void moveBy(int16_t dx, int16_t dy) {
    dx = scaleUnits(dx, pen_.scale);
    dy = scaleUnits(dy, pen_.scale);
    // Work on copies: under N the current point stays put, and its sub-pixel fractions must stay
    // with it.
    uint8_t fractionX = pen_.fractionX;
    uint8_t fractionY = pen_.fractionY;
    if (pen_.rotation) {
      const PenRotation& r = *pen_.rotation;
      const float x = static_cast<float>(dx), y = static_cast<float>(dy);
      const float rotatedX = x * r.k + y * r.kh;
      const float rotatedY = y * r.k + x * r.kv;
      dx = fixedPointPixels(rotatedX, fractionX);
      dy = fixedPointPixels(rotatedY, fractionY);
    }
    const Point from = surface_.currentPoint;
    const Point target{add16(from.x, dx), add16(from.y, dy)};
    // Draw before the current point changes, because the segment starts from it.
    stroke(target);
    if (!pen_.noUpdate) {
      surface_.currentPoint = target;
      pen_.fractionX = fractionX;
      pen_.fractionY = fractionY;
    }
    clearPrefixes();
  }

  // An absolute target is in screen pixels: neither scaled nor rotated.
  void moveTo(Point target) {
    stroke(target);
    if (!pen_.noUpdate) placeCurrentPoint(surface_, target);
    clearPrefixes();
  }

  void stroke(Point target) {
    if (pen_.blind) return;
    // The solid style stays on the surface after the move; a blind move leaves the style alone.
    surface_.lineStyle = 0xFFFF;
    drawSegment(surface_, surface_.currentPoint, target);
  }

  void clearPrefixes() {
    pen_.blind = false;
    pen_.noUpdate = false;
  }

  void angleCommand() {
    // Only the low byte counts, so 257 acts as 1, while -1 becomes 255 and is refused.
    const auto quarterTurns = static_cast<uint8_t>(requiredNumber() & 0xFF);
    if (quarterTurns > 3) raise(ErrorCode::IllegalFunctionCall);
    pen_.rotation = rotationFor(static_cast<int16_t>(90 * quarterTurns));
  }

  void turnAngleCommand() {
    if (scanner_.fetch() != 'A') raise(ErrorCode::IllegalFunctionCall);
    int16_t degrees = numberHere();
    if (degrees < -360 || degrees > 360) raise(ErrorCode::IllegalFunctionCall);
    // Negative angles become their positive equal: -90 turns into 270 and -360 into 0.
    if (degrees < 0) degrees = add16(degrees, 360);
    pen_.rotation = rotationFor(degrees);
  }

  void colourCommand() { surface_.drawColor = lowColour(requiredNumber()); }

  void scaleCommand() {
    const int16_t scale = requiredNumber();
    // The whole number is checked, not its low byte: 256 is refused instead of becoming 0, which
    // scaleUnits would treat as no scaling.
    if (scale < 1 || scale > 255) raise(ErrorCode::IllegalFunctionCall);
    pen_.scale = static_cast<uint8_t>(scale);
  }

  void paintCommand() {
    const uint8_t paint = lowColour(numberHere());
    expectComma();
    const uint8_t border = lowColour(numberHere());
    // Set only once both numbers and the comma have been read, so a malformed P keeps the old
    // colour. Off the page the colour still changes, but nothing is filled.
    surface_.drawColor = paint;
    if (onPage(surface_.currentPoint)) floodFill(surface_, surface_.currentPoint, paint, border);
  }

  void substringCommand() {
    VariableValue value = scanner_.readReference();
    std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) raise(ErrorCode::TypeMismatch);
    // Checked before pushing, so a string that names itself ends in an error instead of nesting
    // without end.
    if (scanner_.depth() > MAX_DRAW_NESTING) raise(ErrorCode::OutOfStackSpace);
    scanner_.pushSubstring(std::move(*text));
  }

  // Only the low 8 bits of a colour number count.
  static uint8_t lowColour(int16_t n) { return clampColor(static_cast<int16_t>(n & 0xFF)); }

  Surface& surface_;
  // Refers to the surface's own pen, so settings outlive this interpreter.
  DrawPen& pen_;
  CommandScanner scanner_;
};

}  // namespace

void drawCommands(Surface& surface, std::string_view text, const VariableResolver* resolver) {
  // Clears a prefix left by an earlier string that ended without a move, even when the mode check
  // then refuses the call. Scale and rotation are kept, which lets a caller set the size in one
  // call and draw in the next.
  surface.pen.blind = false;
  surface.pen.noUpdate = false;
  if (!surface.inCardMode()) raise(ErrorCode::IllegalFunctionCall);
  DrawInterpreter(surface, text, resolver).run();
}

}  // namespace xmas
