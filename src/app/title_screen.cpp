#include "app/title_screen.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/input.h"
#include "app/panels.h"
#include "app/startup.h"
#include "app/timing.h"
#include "common/errors.h"
#include "display/primitives.h"
#include "picture/picture_loader.h"
#include "text/composition.h"
#include "text/presentation.h"
#include "text/utf8.h"
#include "vectext/glyph_ink.h"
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

// Long enough to read a greeting: the title with the card's own words stays this long at least.
constexpr float OWN_WORDS_HOLD_SECONDS = 5.0f;
constexpr char32_t NO_BREAK_SPACE = U'\u00A0', SOFT_HYPHEN = U'\u00AD';

// Grid units of the nominal cell: 12 across, 12 up from the baseline, 4 below it; every
// character advances 16.
constexpr int CELL_WIDTH = 12, CELL_TOP = -12, CELL_BOTTOM = 4, ADVANCE = 16;

// A glyph's ink spans 12 of its 16 grid units across and 12 up from the baseline, at most 4
// below it; the pen scale turns 4 units into `size` pixels, and the pen's rounding can reach
// one pixel further.
int inkWidth(size_t length, int size) {
  return static_cast<int>((static_cast<int>(length) - 1) * ADVANCE + CELL_WIDTH) * size / 4 + 1;
}

// Where a line's ink reaches in grid units from its origin: at least the nominal cells, and
// wherever a glyph goes beyond them (accents over capitals, tails).
struct LineInk {
  int left = 0, right = 0, top = CELL_TOP, bottom = CELL_BOTTOM;
};

LineInk lineInk(std::u32string_view words) {
  LineInk ink;
  ink.right = static_cast<int>(words.size() - 1) * ADVANCE + CELL_WIDTH;
  for (size_t i = 0; i < words.size(); ++i) {
    const GlyphInk glyph = inkOfCharacter(words[i]);
    if (glyph.empty) continue;
    const int origin = static_cast<int>(i) * ADVANCE;
    ink.left = std::min(ink.left, origin + glyph.left);
    ink.right = std::max(ink.right, origin + glyph.right);
    ink.top = std::min(ink.top, glyph.top);
    ink.bottom = std::max(ink.bottom, glyph.bottom);
  }
  return ink;
}

// Units to pixels as the pen's scale takes them, with its one pixel of rounding outward; the
// origin's own column is where the ink starts.
int pixelsOut(int units, int size) {
  return units * size / 4 + (units < 0 ? -1 : 1);
}
int leftPixels(int units, int size) {
  return units < 0 ? pixelsOut(units, size) : 0;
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

bool insidePanel(std::span<const TextLayer> layers, const LineInk& ink, const LinePlacement& p) {
  for (const TextLayer& l : layers) {
    const int x = l.x + p.dx, y = l.y + p.dy;
    if (x + leftPixels(ink.left, p.size) < INSIDE_LEFT) return false;
    if (x + pixelsOut(ink.right, p.size) > INSIDE_RIGHT) return false;
    if (y + pixelsOut(ink.top, p.size) < INSIDE_TOP) return false;
    if (y + pixelsOut(ink.bottom, p.size) > INSIDE_BOTTOM) return false;
  }
  return true;
}

std::span<const TextLayer> layersOf(TitleLine line) {
  return line == TitleLine::Greeting ? std::span<const TextLayer>(TITLE_LAYERS)
                                     : std::span<const TextLayer>(CREDIT_LAYERS);
}

// The largest size at which the words fit the panel, or nothing.
std::optional<LinePlacement> placementOf(TitleLine line, std::u32string_view words) {
  const auto layers = layersOf(line);
  if (words.empty()) return LinePlacement{};
  const LineInk ink = lineInk(words);
  for (int16_t size = DEFAULT_SIZE; size >= SMALLEST_SIZE; --size) {
    const LinePlacement p = centredAt(layers, words.size(), size);
    if (insidePanel(layers, ink, p)) return p;
  }
  return std::nullopt;
}

// How many characters of the widest kind a line can hold at the smallest size.
size_t longestLine(TitleLine line) {
  size_t longest = 0;
  while (placementOf(line, std::u32string(longest + 1, U'W'))) ++longest;
  return longest;
}

std::u32string missingCharacters(std::u32string_view words) {
  std::u32string missing;
  for (const char32_t c : words) {
    if (!glyphForCharacter(c) && missing.find(c) == std::u32string::npos) missing += c;
  }
  return missing;
}

// How a refusal names a character: as written, or by number for a control code.
std::string characterName(char32_t c) {
  if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0))
    return "character " + std::to_string(static_cast<uint32_t>(c));
  return "\"" + encodeUtf8(c) + "\"";
}

std::string_view optionOf(TitleLine line) {
  return line == TitleLine::Greeting ? "--greeting" : "--from";
}

// Throws UsageError naming the option when the text cannot be drawn.
LinePlacement placeLine(TitleLine line, std::string_view text) {
  const std::string option(optionOf(line));
  const auto decoded = decodeUtf8(text);
  if (!decoded) throw UsageError(option + ": the words are not valid UTF-8");
  const std::u32string words = titleWords(text);
  if (const std::u32string missing = missingCharacters(words); !missing.empty()) {
    throw UsageError(option + ": the card's font has no " + characterName(missing.front()) +
                     " (it draws Latin, Greek and Cyrillic letters)");
  }
  if (const auto p = placementOf(line, words)) return *p;
  throw UsageError(option + ": \"" + std::string(text) + "\" is too long for the title (" +
                   std::to_string(words.size()) + " characters; at most " +
                   std::to_string(longestLine(line)) + " fit)");
}

// The window stays alive through the load: its events are handled (expose and resize draw the
// title again, a close request ends the card at once), while no card step is taken.
void pumpDuringLoad(void* context) {
  Card& card = *static_cast<Card*>(context);
  card.platform.pumpEvents();
  if (card.platform.closeRequested()) endProgram(card);
}

// A step boundary of the card while it draws, or nothing for a page drawn off the card.
using Step = std::function<void()>;

void drawLayers(Surface& s, std::span<const TextLayer> layers, const Step& step) {
  for (const TextLayer& l : layers) {
    step();
    drawText(s, l.x, l.y, l.colour, l.size, l.text);
  }
}

// The card's own words placed where the default line stands.
void drawWordsLine(Surface& s, TitleLine line, std::string_view text, const Step& step) {
  const LinePlacement p = placeLine(line, text);
  const std::u32string words = titleWords(text);
  for (const TextLayer& l : layersOf(line)) {
    step();
    drawWords(s, static_cast<int16_t>(l.x + p.dx), static_cast<int16_t>(l.y + p.dy), l.colour,
              p.size, words);
  }
}

bool hasOwnWords(const CardOptions& options) {
  return !options.greeting.empty() || !options.from.empty();
}

// The title's lines: the card's own, or the words it was given; a greeting given alone leaves
// the second line empty.
void drawTitleLines(Surface& s, std::string_view greeting, std::string_view from,
                    const Step& step) {
  if (greeting.empty()) {
    drawLayers(s, TITLE_LAYERS, step);
  } else {
    drawWordsLine(s, TitleLine::Greeting, greeting, step);
  }
  if (!from.empty()) {
    drawWordsLine(s, TitleLine::From, from, step);
  } else if (greeting.empty()) {
    drawLayers(s, CREDIT_LAYERS, step);
  }
}

// The striped page, the panel and the title's lines on page 0, shown.
void drawTitle(Surface& s, std::string_view greeting, std::string_view from, const Step& step) {
  step();
  setCardScreen(s, 0, 0);
  step();
  clearScreen(s);
  step();
  setColors(s, 2, 0);
  step();
  fillBox(s, 0, 0, 640, 350, 4);  // the far corner lies one beyond the page and is clipped
  for (int16_t i = 10; i <= 650; i = static_cast<int16_t>(i + 40)) {
    step();
    fillBox(s, static_cast<int16_t>(i - 20), 0, i, 350, 2);
  }
  drawPanel(s, PANEL_LEFT, PANEL_TOP, PANEL_RIGHT, PANEL_BOTTOM, step);
  drawTitleLines(s, greeting, from, step);
}

// The waiting line erased with the panel's grey, and "Ready ..." in its place.
void drawReady(Surface& s, const Step& step) {
  fillBox(s, 165, 225, 475, 210, 7);
  drawLayers(s, READY_LAYERS, step);
}

// A key or a pressed button ends the hold; the key is taken, so it opens no menu.
bool holdEndedByUser(Card& card) {
  if (!readKey(card.platform).empty()) return true;
  const MouseState m = mouseStatus(card.platform);
  return m.left != 0 || m.right != 0;
}

// The title stays until `seconds` have passed since `drawnAt` on the card's clock.
void holdTitle(Card& card, float drawnAt, float seconds) {
  constexpr double SECONDS_PER_DAY = 86400.0;
  const double target = static_cast<double>(drawnAt) + seconds;
  for (;;) {
    double now = secondsSinceMidnight(card.platform);
    if (now < drawnAt) now += SECONDS_PER_DAY;  // the clock started again at midnight
    if (now >= target || holdEndedByUser(card)) return;
    cardIdleUntil(card, card.platform.steadyMicroseconds() +
                            std::min<int64_t>(10000, static_cast<int64_t>((target - now) * 1e6)));
  }
}

}  // namespace

float titleHoldSeconds(const CardOptions& options) {
  if (options.titleSeconds) return *options.titleSeconds;
  return hasOwnWords(options) ? OWN_WORDS_HOLD_SECONDS : 0.0f;
}

std::u32string titleWords(std::string_view utf8) {
  std::u32string words;
  for (const char32_t c : composeCanonical(withoutPresentationForms(decodeUtf8Lenient(utf8)))) {
    if (c == SOFT_HYPHEN) continue;
    words += c == NO_BREAK_SPACE ? U' ' : c;
  }
  return words;
}

LineFit fitTitleLine(TitleLine line, std::string_view utf8) {
  LineFit fit;
  fit.validUtf8 = decodeUtf8(utf8).has_value();
  const std::u32string words = titleWords(utf8);
  fit.missing = missingCharacters(words);
  if (const auto p = placementOf(line, words)) fit.size = p->size;
  fit.charactersLeft = static_cast<int>(longestLine(line)) - static_cast<int>(words.size());
  return fit;
}

std::string drawableTitleLine(TitleLine line, std::string_view utf8,
                              std::vector<std::string>& notes) {
  const std::string option = line == TitleLine::Greeting ? "greeting" : "from";
  std::u32string words = titleWords(utf8);
  for (const char32_t missing : missingCharacters(words))
    notes.push_back(option + ": the card's font has no " + characterName(missing) +
                    ", drawn as \"?\"");
  for (char32_t& c : words)
    if (!glyphForCharacter(c)) c = U'?';
  if (!placementOf(line, words)) {
    std::u32string cut = words;
    while (!cut.empty() && !placementOf(line, cut)) {
      const size_t space = cut.find_last_of(U' ');
      cut.resize(space == std::u32string::npos || space == 0 ? cut.size() - 1 : space);
      while (!cut.empty() && cut.back() == U' ') cut.pop_back();
    }
    notes.push_back(option + ": the words are too long for the title, cut to \"" + encodeUtf8(cut) +
                    "\"");
    words = cut;
  }
  return encodeUtf8(words);
}

void checkTitleLines(const CardOptions& options) {
  if (!options.greeting.empty()) placeLine(TitleLine::Greeting, options.greeting);
  if (!options.from.empty()) placeLine(TitleLine::From, options.from);
}

void drawTitlePage(Surface& surface, std::string_view greeting, std::string_view from) {
  const Step none = [] {};
  drawTitle(surface, greeting, from, none);
  drawLayers(surface, WAITING_LAYERS, none);
  // The card's way to page 1 for the picture and back, which sets the drawing colour as it goes.
  setCardScreen(surface, 1, 0);
  setCardScreen(surface, 0, 0);
  drawReady(surface, none);
}

void showTitleScreen(Card& card) {
  Surface& s = card.surface;
  const Step step = [&card] { cardStep(card); };
  drawTitle(s, card.options.greeting, card.options.from, step);
  const float wordsDrawnAt = secondsSinceMidnight(card.platform);
  drawLayers(s, WAITING_LAYERS, step);
  cardPump(card);  // the title is on screen while the picture loads
  setCardScreen(s, 1, 0);
  cardStep(card);
  loadPicture(s, card.options.picturePath, LoadProgress{&pumpDuringLoad, &card});
  cardStep(card);
  setCardScreen(s, 0, 0);
  cardStep(card);
  drawReady(s, step);
  waitSeconds(card, 0.5f);
  if (const float hold = titleHoldSeconds(card.options); hold > 0)
    holdTitle(card, wordsDrawnAt, hold);
  cardStep(card);
  setColors(s, 0, 0);
  cardStep(card);
  copyPage(s, 1, 0);
}

}  // namespace xmas
