#include "app/title_screen.h"

#include <span>
#include <string_view>

#include "app/panels.h"
#include "app/timing.h"
#include "display/primitives.h"
#include "picture/picture_loader.h"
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

// Later layers cover earlier ones: a dark shadow, a coloured rim, then the lit face.
constexpr TextLayer LOADING_LAYERS[] = {
    {147, 143, 8, 6, TITLE},   {146, 143, 8, 6, TITLE},    {147, 142, 8, 6, TITLE},
    {146, 142, 8, 6, TITLE},   {144, 141, 6, 6, TITLE},    {143, 141, 6, 6, TITLE},
    {144, 140, 14, 6, TITLE},  {143, 140, 14, 6, TITLE},   {91, 193, 8, 6, CREDIT},
    {90, 193, 8, 6, CREDIT},   {91, 192, 8, 6, CREDIT},    {90, 192, 8, 6, CREDIT},
    {88, 191, 9, 6, CREDIT},   {87, 191, 9, 6, CREDIT},    {88, 190, 9, 6, CREDIT},
    {87, 190, 3, 6, CREDIT},   {171, 221, 0, 2, WAITING},  {170, 221, 0, 2, WAITING},
    {171, 220, 0, 2, WAITING}, {170, 220, 15, 2, WAITING},
};
constexpr TextLayer READY_LAYERS[] = {
    {281, 221, 0, 2, READY},
    {280, 221, 0, 2, READY},
    {281, 220, 0, 2, READY},
    {280, 220, 15, 2, READY},
};

void drawLayers(Card& card, std::span<const TextLayer> layers) {
  for (const TextLayer& l : layers) {
    cardStep(card);
    drawText(card.surface, l.x, l.y, l.colour, l.size, l.text);
  }
}

}  // namespace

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
  drawPanel(card, 65, 100, 577, 250);
  drawLayers(card, LOADING_LAYERS);
  cardPump(card);  // the title is on screen while the picture loads
  setCardScreen(s, 1, 0);
  cardStep(card);
  loadPicture(s, card.options.picturePath);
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
