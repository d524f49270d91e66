/*
 * Draws raised panels and labelled buttons, and animates the press of a button. A panel is built
 * from back to front, shadow, face, then bevel lines, with a step callback between drawings; the
 * Card overload passes cardStep, so due play events are still delivered meanwhile. pressButton
 * needs a button already drawn at the same x and y with the same label length, since it captures
 * those pixels, shifts them and puts them back.
 */
#include "app/panels.h"

#include <vector>

#include "app/input.h"
#include "app/timing.h"
#include "display/image_block.h"
#include "display/primitives.h"
#include "vectext/draw_commands.h"
#include "vectext/text_renderer.h"

namespace xmas {

namespace {
constexpr int16_t BLACK = 0;
constexpr int16_t LIGHT_GREY = 7;
constexpr int16_t DARK_GREY = 8;
constexpr int16_t WHITE = 15;
constexpr uint16_t SOLID = 0xFFFF;
// Every other bit is set, so every other pixel of a line is drawn.
constexpr uint16_t DOTTED = 0xAAAA;
}  // namespace

void drawPanel(Card& card, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawPanel(card.surface, x1, y1, x2, y2, [&card] { cardStep(card); });
}

void drawPanel(Surface& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
               const std::function<void()>& step) {
  // Each pair of dotted rows starts one pixel apart, so the dots interleave into a checkerboard.
  for (int32_t i = y1 + 10; i <= y2 + 9; i += 2) {
    const auto row = static_cast<int16_t>(i);
    step();
    drawLine(s, x1 + 10, row, x2 + 10, row, BLACK, DOTTED);
    step();
    drawLine(s, x1 + 11, row + 1, x2 + 9, row + 1, BLACK, DOTTED);
  }
  step();
  // The face goes on after the shadow and covers most of it, leaving only the strips right of x2
  // and below y2.
  fillBox(s, x1, y1, x2, y2, LIGHT_GREY);
  struct Bevel {
    int32_t xa, ya, xb, yb;
    int16_t colour;
  };
  // Order matters where lines share a corner: the later one wins, so the outer bottom-left and
  // top-right corners end dark grey.
  const Bevel bevels[] = {
      {x1, y1, x1, y2, WHITE},
      {x1, y1, x2, y1, WHITE},
      {x1 + 5, y1 + 5, x1 + 5, y2 - 5, DARK_GREY},
      {x1 + 5, y1 + 5, x2 - 5, y1 + 5, DARK_GREY},
      {x1 + 5, y2 - 5, x2 - 5, y2 - 5, WHITE},
      {x2 - 5, y1 + 5, x2 - 5, y2 - 5, WHITE},
      {x1, y2, x2, y2, DARK_GREY},
      {x2, y2, x2, y1, DARK_GREY},
  };
  for (const Bevel& b : bevels) {
    step();
    drawLine(s, static_cast<int16_t>(b.xa), static_cast<int16_t>(b.ya), static_cast<int16_t>(b.xb),
             static_cast<int16_t>(b.yb), b.colour, SOLID);
  }
}

void drawButton(Card& card, int16_t x, int16_t y, std::string_view label) {
  Surface& s = card.surface;
  const int32_t w = buttonWidth(static_cast<int16_t>(label.size()));
  auto at = [](int32_t v) { return static_cast<int16_t>(v); };
  cardStep(card);
  drawBox(s, x, y, at(x + w), at(y + 20), BLACK);
  cardStep(card);
  drawBox(s, at(x + 1), at(y + 1), at(x + w - 1), at(y + 19), WHITE);
  cardStep(card);
  // Shares its right and bottom edges with the box before it, so only the left and top highlights
  // become two pixels thick.
  drawBox(s, at(x + 2), at(y + 2), at(x + w - 1), at(y + 19), WHITE);
  cardStep(card);
  fillBox(s, at(x + 3), at(y + 3), at(x + w - 3), at(y + 17), LIGHT_GREY);
  cardStep(card);
  fillBox(s, at(x + 2), at(y + 18), at(x + w - 2), at(y + 19), DARK_GREY);
  // The pen is at one unit per pixel here: every drawText ends with "s4", and before any text
  // the scale is not set, which also draws unscaled.
  cardStep(card);
  setPixel(s, at(x + 1), at(y + 19), DARK_GREY);
  cardStep(card);
  drawCommands(s, "r");
  cardStep(card);
  setPixel(s, at(x + w - 1), at(y + 2), DARK_GREY);
  cardStep(card);
  // From y + 2 down 17 to y + 19, one left, then up 16 to y + 3: the right edge, two columns wide.
  drawCommands(s, "d17lu16");
  cardStep(card);
  // The white copy lies one pixel right and down; the dark label must follow to cover it where
  // they overlap.
  drawText(s, at(x + 13), at(y + 14), WHITE, 2, label);
  cardStep(card);
  drawText(s, at(x + 12), at(y + 13), DARK_GREY, 2, label);
  cardStep(card);
  drawCommands(s, "s4");
}

void pressButton(Card& card, int16_t x, int16_t y, int16_t labelLength) {
  Surface& s = card.surface;
  Platform& p = card.platform;
  const int32_t w = buttonWidth(labelLength);
  auto at = [](int32_t v) { return static_cast<int16_t>(v); };
  cardStep(card);
  mouseHide(p);
  cardStep(card);
  // A label of 4 characters gives w = 56 and 449 words.
  std::vector<uint16_t> pressBuffer(static_cast<std::size_t>(w * 8 + 1));
  cardStep(card);
  captureBlock(s, at(x + 1), at(y + 1), at(x + w - 1), at(y + 19), pressBuffer);
  cardStep(card);
  putBlock(s, at(x + 1), at(y + 2), pressBuffer, PUT_COPY);  // the face moves down one pixel
  cardStep(card);
  drawBox(s, at(x + 1), at(y + 1), at(x + w - 1), at(y + 19), WHITE);
  cardStep(card);
  drawBox(s, at(x + 2), at(y + 2), at(x + w - 2), at(y + 18), DARK_GREY);
  cardStep(card);
  mouseShow(p);
  waitSeconds(card, 0.15f);
  // Held while the left button is down; keys typed or repeating meanwhile are swallowed too.
  for (;;) {
    cardPump(card);
    const MouseState m = mouseStatus(p);
    // Each pass takes one waiting key, so the loop ends only once the button is up and the queue
    // is empty.
    const bool keyWaiting = !readKey(p).empty();
    if (m.left == 0 && !keyWaiting) break;
    card.platform.idle();
  }
  cardStep(card);
  mouseHide(p);
  cardStep(card);
  // The pointer is hidden again first, as it was shown during the hold and would otherwise be
  // mixed up with the redrawn face.
  putBlock(s, at(x + 1), at(y + 1), pressBuffer, PUT_COPY);
  cardStep(card);
  pressBuffer.resize(1);
  pressBuffer.shrink_to_fit();
  pressBuffer = {};
  cardStep(card);
  mouseShow(p);
}

}  // namespace xmas
