/*
 * Shows the menu over the card, waits until a key or a click picks a button, then puts the covered
 * pixels back and returns the choice. The same button records serve the drawing, the key and click
 * tests and the pointer targets given to the platform, so these agree on each button's place.
 */
#include "app/menu.h"

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/input.h"
#include "app/panels.h"
#include "display/image_block.h"
#include "display/primitives.h"
#include "vectext/draw_commands.h"

namespace xmas {

namespace {

struct MenuButton {
  int16_t y;
  std::string_view label;
  MenuChoice choice;
};

constexpr int16_t BUTTON_X = 235;
// Every label is padded with spaces to this length, as "CANCEL" with 6 on each side; pressButton
// is given the length and not the label.
constexpr int16_t LABEL_LENGTH = 18;
constexpr MenuButton STOP_BUTTON{105, "    STOP MUSIC    ", MENU_STOP_MUSIC};
constexpr MenuButton RESUME_BUTTON{135, "   RESUME MUSIC   ", MENU_RESUME_MUSIC};
constexpr MenuButton EXIT_BUTTON{165, "   EXIT PROGRAM   ", MENU_EXIT_PROGRAM};
constexpr MenuButton CANCEL_BUTTON{195, "      CANCEL      ", MENU_CANCEL};
constexpr MenuButton BUTTONS[] = {STOP_BUTTON, RESUME_BUTTON, EXIT_BUTTON, CANCEL_BUTTON};

// The save buffer holds (220, 90)-(430, 240): the panel and its 10-pixel shadow.
constexpr std::size_t SAVE_BUFFER_WORDS = 9001;

// Expects the key already in upper case; an empty string, meaning no key, matches nothing.
std::optional<MenuButton> buttonForKey(const std::string& key) {
  if (key == "\x1B") return CANCEL_BUTTON;
  if (key == "\r" || key == "Q" || key == "X") return EXIT_BUTTON;
  if (key == "S") return STOP_BUTTON;
  if (key == "R") return RESUME_BUTTON;
  return std::nullopt;
}

constexpr int16_t CLICK_RIGHT = 406;
constexpr int16_t CLICK_HEIGHT = 21;

// Strict comparisons in card coordinates, in this test order.
std::optional<MenuButton> buttonForClick(const MouseState& m) {
  if (m.left == 0 || !(BUTTON_X < m.x && m.x < CLICK_RIGHT)) return std::nullopt;
  for (const MenuButton& b : {EXIT_BUTTON, CANCEL_BUTTON, STOP_BUTTON, RESUME_BUTTON}) {
    // Both edges are outside: for EXIT at y = 165, rows 166 to 185 hit.
    if (b.y < m.y && m.y < b.y + CLICK_HEIGHT) return b;
  }
  return std::nullopt;
}

// The places buttonForClick answers, as driver positions (card coordinates less one).
std::array<PointerTarget, std::size(BUTTONS)> buttonTargets() {
  std::array<PointerTarget, std::size(BUTTONS)> targets{};
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const int16_t y = BUTTONS[k].y;
    // The strict tests turned into inclusive bounds, then less one: EXIT's card rows 166 to 185
    // become 165 to 184, and columns 236 to 405 become 235 to 404.
    targets[k] = {BUTTON_X, y, CLICK_RIGHT - 2, static_cast<int16_t>(y + CLICK_HEIGHT - 2)};
  }
  return targets;
}

}  // namespace

MenuChoice runMenu(Card& card) {
  Surface& s = card.surface;
  Platform& p = card.platform;
  cardStep(card);
  mouseHide(p);
  cardStep(card);
  std::vector<uint16_t> saveBuffer(SAVE_BUFFER_WORDS);
  // Must come before drawPanel, which overwrites these pixels.
  captureBlock(s, 220, 90, 430, 240, saveBuffer);
  drawPanel(card, 220, 90, 420, 230);
  for (const MenuButton& b : BUTTONS) drawButton(card, BUTTON_X, b.y, b.label);
  cardStep(card);
  mouseMoveTo(p, 319, 210);  // the pointer rests on "CANCEL"
  cardStep(card);
  mouseShow(p);
  cardStep(card);
  setColors(s, 7);
  const auto targets = buttonTargets();
  p.pointerTargets(targets);

  MenuButton chosen{};
  for (;;) {
    cardPump(card);
    const MouseState m = mouseStatus(p);
    const std::string key = upperCaseKey(readKey(p));
    std::optional<MenuButton> hit = buttonForKey(key);
    // A key wins over a click seen in the same pass.
    if (!hit) hit = buttonForClick(m);
    if (hit) {
      chosen = *hit;
      p.pointerTargets({});
      pressButton(card, BUTTON_X, chosen.y, LABEL_LENGTH);
      break;
    }
    p.idle();
  }

  cardStep(card);
  mouseHide(p);
  cardStep(card);
  // Covers the same rectangle as the capture; without it the XOR would mix panel and picture, as 7
  // with 5 gives 2.
  fillBox(s, 220, 90, 430, 240, 0);
  cardStep(card);
  putBlock(s, 220, 90, saveBuffer, PUT_XOR);  // onto black, XOR gives the saved pixels back
  cardStep(card);
  drawCommands(s, "s4");
  cardStep(card);
  mouseShow(p);
  saveBuffer.resize(1);
  saveBuffer = {};
  return chosen.choice;
}

}  // namespace xmas
