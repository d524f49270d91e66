#include "app/title_screen.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/panels.h"
#include "app/startup.h"
#include "app/timing.h"
#include "display/primitives.h"
#include "picture/picture_loader.h"
#include "vectext/glyph_table.h"
#include "vectext/text_renderer.h"

namespace xmas {

namespace {

struct TextLayer {
  int16_t x, y, colour, size;
  std::string_view text;
};

constexpr std::string_view TITLE = "Merry Christmas";
constexpr std::string_view CREDIT = "From Velmontra Labs!";
constexpr std::string_view WAITING = "Please wait while the program loads...";
constexpr std::string_view READY = "Ready ...";

// Later layers cover earlier ones: a dark shadow, a coloured rim, then the lit face (the last
// layer of each line).
constexpr TextLayer TITLE_LAYERS[] = {
    {147, 143, 8, 6, TITLE},  {146, 143, 8, 6, TITLE},  {147, 142, 8, 6, TITLE},
    {146, 142, 8, 6, TITLE},  {144, 141, 6, 6, TITLE},  {143, 141, 6, 6, TITLE},
    {144, 140, 14, 6, TITLE}, {143, 140, 14, 6, TITLE},
};
constexpr TextLayer CREDIT_LAYERS[] = {
    {91, 193, 8, 6, CREDIT}, {90, 193, 8, 6, CREDIT}, {91, 192, 8, 6, CREDIT},
    {90, 192, 8, 6, CREDIT}, {88, 191, 9, 6, CREDIT}, {87, 191, 9, 6, CREDIT},
    {88, 190, 9, 6, CREDIT}, {87, 190, 3, 6, CREDIT},
};
constexpr TextLayer WAITING_LAYERS[] = {
    {171, 221, 0, 2, WAITING},
    {170, 221, 0, 2, WAITING},
    {171, 220, 0, 2, WAITING},
    {170, 220, 15, 2, WAITING},
};
constexpr TextLayer READY_LAYERS[] = {
    {281, 221, 0, 2, READY},
    {280, 221, 0, 2, READY},
    {281, 220, 0, 2, READY},
    {280, 220, 15, 2, READY},
};

// The title panel's corners; lettering stays inside its inner bevel, 5 pixels in.
constexpr int16_t PANEL_LEFT = 65, PANEL_TOP = 100, PANEL_RIGHT = 577, PANEL_BOTTOM = 250;
constexpr int INSIDE_LEFT = PANEL_LEFT + 6, INSIDE_RIGHT = PANEL_RIGHT - 6;
constexpr int INSIDE_TOP = PANEL_TOP + 6, INSIDE_BOTTOM = PANEL_BOTTOM - 6;

constexpr int16_t DEFAULT_SIZE = 6;
constexpr int16_t SMALLEST_SIZE = 2;

// A glyph's ink spans 12 of its 16 grid units across and 12 up from the baseline, at most 4
// below it; the pen scale turns 4 units into `size` pixels, and the pen's rounding can reach
// one pixel further.
int inkWidth(size_t length, int size) {
  return static_cast<int>((static_cast<int>(length) - 1) * 16 + 12) * size / 4 + 1;
}

struct LinePlacement {
  int dx = 0, dy = 0;  // every layer's shift from where the default line's layer is
  int16_t size = DEFAULT_SIZE;
};

// The line's text at `size`, centred on the default line's ink (both across and on the cap
// height), with the layers' own offsets around it.
LinePlacement centredAt(std::span<const TextLayer> layers, size_t length, int16_t size) {
  const TextLayer& face = layers.back();
  const int centreTwice = 2 * face.x + inkWidth(face.text.size(), DEFAULT_SIZE);
  LinePlacement p;
  p.size = size;
  p.dx = (centreTwice - inkWidth(length, size)) / 2 - face.x;
  p.dy = -(3 * (DEFAULT_SIZE - size)) / 2;
  return p;
}

bool insidePanel(std::span<const TextLayer> layers, size_t length, const LinePlacement& p) {
  for (const TextLayer& l : layers) {
    const int x = l.x + p.dx, y = l.y + p.dy;
    if (x < INSIDE_LEFT || x + inkWidth(length, p.size) > INSIDE_RIGHT) return false;
    if (y - 3 * p.size - 1 < INSIDE_TOP || y + p.size + 1 > INSIDE_BOTTOM) return false;
  }
  return true;
}

// The character a text's byte at `at` begins, as the text spells it (a whole UTF-8 sequence).
std::string_view characterAt(std::string_view text, size_t at) {
  size_t end = at + 1;
  if (static_cast<uint8_t>(text[at]) >= 0xC0)
    while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
  return text.substr(at, end - at);
}

// Throws std::invalid_argument naming the option when the text cannot be drawn.
LinePlacement placeLine(std::span<const TextLayer> layers, std::string_view option,
                        std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!glyphFor(static_cast<uint8_t>(text[i]))) {
      const std::string_view c = characterAt(text, i);
      const bool printable = static_cast<uint8_t>(c[0]) >= 0x80;
      throw std::invalid_argument(
          std::string(option) + ": the card's font has no " +
          (printable ? "\"" + std::string(c) + "\""
                     : "character " + std::to_string(static_cast<uint8_t>(c[0]))) +
          " (it draws the printable ASCII characters)");
    }
  }
  for (int16_t size = DEFAULT_SIZE; size >= SMALLEST_SIZE; --size) {
    const LinePlacement p = centredAt(layers, text.size(), size);
    if (insidePanel(layers, text.size(), p)) return p;
  }
  size_t longest = 0;
  while (insidePanel(layers, longest + 1, centredAt(layers, longest + 1, SMALLEST_SIZE))) ++longest;
  throw std::invalid_argument(std::string(option) + ": \"" + std::string(text) +
                              "\" is too long for the title (" + std::to_string(text.size()) +
                              " characters; at most " + std::to_string(longest) + " fit)");
}

// The window stays alive through the load: its events are handled (expose and resize draw the
// title again, a close request ends the card at once), while no card step is taken.
void pumpDuringLoad(void* context) {
  Card& card = *static_cast<Card*>(context);
  card.platform.pumpEvents();
  if (card.platform.closeRequested()) endProgram(card);
}

void drawLayers(Card& card, std::span<const TextLayer> layers) {
  for (const TextLayer& l : layers) {
    cardStep(card);
    drawText(card.surface, l.x, l.y, l.colour, l.size, l.text);
  }
}

// The default line as it is, or the card's own words placed where it stands.
void drawLine(Card& card, std::span<const TextLayer> layers, std::string_view option,
              const std::string& text) {
  if (text.empty()) return drawLayers(card, layers);
  const LinePlacement p = placeLine(layers, option, text);
  for (const TextLayer& l : layers) {
    cardStep(card);
    drawText(card.surface, static_cast<int16_t>(l.x + p.dx), static_cast<int16_t>(l.y + p.dy),
             l.colour, p.size, text);
  }
}

}  // namespace

void checkTitleLines(const CardOptions& options) {
  if (!options.greeting.empty()) placeLine(TITLE_LAYERS, "--greeting", options.greeting);
  if (!options.from.empty()) placeLine(CREDIT_LAYERS, "--from", options.from);
}

TitleLineFit fitTitleLine(TitleLine line, std::string_view text) {
  const std::span<const TextLayer> layers =
      line == TitleLine::Greeting ? std::span<const TextLayer>(TITLE_LAYERS) : CREDIT_LAYERS;
  TitleLineFit fit;
  for (size_t i = 0; i < text.size(); i += characterAt(text, i).size()) {
    const std::string_view c = characterAt(text, i);
    if (!glyphFor(static_cast<uint8_t>(text[i])) && fit.missing.find(c) == std::string::npos)
      fit.missing += c;
  }
  size_t longest = 0;
  while (insidePanel(layers, longest + 1, centredAt(layers, longest + 1, SMALLEST_SIZE))) ++longest;
  fit.charactersLeft = static_cast<int>(longest) - static_cast<int>(text.size());
  for (int16_t size = DEFAULT_SIZE; size >= SMALLEST_SIZE && fit.size == 0; --size)
    if (insidePanel(layers, text.size(), centredAt(layers, text.size(), size))) fit.size = size;
  return fit;
}

void showTitleScreen(Card& card) {
  Surface& s = card.surface;
  cardStep(card);
  setCardScreen(s, 0, 0);
  cardStep(card);
  clearScreen(s);
  cardStep(card);
  setColors(s, 2, 0);
  cardStep(card);
  fillBox(s, 0, 0, 640, 350, 4);  // the far corner lies one beyond the page and is clipped
  for (int16_t i = 10; i <= 650; i = static_cast<int16_t>(i + 40)) {
    cardStep(card);
    fillBox(s, static_cast<int16_t>(i - 20), 0, i, 350, 2);
  }
  drawPanel(card, PANEL_LEFT, PANEL_TOP, PANEL_RIGHT, PANEL_BOTTOM);
  drawLine(card, TITLE_LAYERS, "--greeting", card.options.greeting);
  drawLine(card, CREDIT_LAYERS, "--from", card.options.from);
  drawLayers(card, WAITING_LAYERS);
  cardPump(card);  // the title is on screen while the picture loads
  setCardScreen(s, 1, 0);
  cardStep(card);
  loadPicture(s, card.options.picturePath, LoadProgress{&pumpDuringLoad, &card});
  cardStep(card);
  setCardScreen(s, 0, 0);
  cardStep(card);
  fillBox(s, 165, 225, 475, 210, 7);  // the waiting line erased with the panel's grey
  drawLayers(card, READY_LAYERS);
  waitSeconds(card, 0.5f);
  cardStep(card);
  setColors(s, 0, 0);
  cardStep(card);
  copyPage(s, 1, 0);
}

}  // namespace xmas
