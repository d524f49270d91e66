#pragma once
// The bevelled look of the card: raised panels with a dotted shadow, and labelled buttons.

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/card.h"

namespace xmas {

// A button for a label of n characters is n * 8 + 24 pixels wide and 20 high.
constexpr int16_t buttonWidth(int16_t labelLength) {
  return static_cast<int16_t>(labelLength * 8 + 24);
}

void drawPanel(Card& card, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The same on any surface, with `step` where the card takes its step boundaries: what draws a
// card's page off the card, with no platform, passes one that does nothing.
void drawPanel(Surface& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
               const std::function<void()>& step);
void drawButton(Card& card, int16_t x, int16_t y, std::string_view label);
// Shows the button pressed in and holds it while the left button or the keyboard is busy.
void pressButton(Card& card, int16_t x, int16_t y, int16_t labelLength);

}  // namespace xmas
