#include "backends/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "machine/key_queue.h"
#include "machine/pc_keys.h"
#include "machine/pointer_driver.h"
#include "machine/speaker_synth.h"
#include "machine/tick_timing.h"
#include "present/change_finder.h"
#include "present/window_geometry.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

// The page's side, in web_bridge.js.
extern "C" {
int xmas_web_option(const char* name, char* out, int size);
int xmas_web_fetch(const char* url, const char* path);
int xmas_web_wait_open(void);
int xmas_web_drop_pending(void);
int xmas_web_take_drop(void);
int xmas_web_visible(void);
int xmas_web_sample_rate(void);
void xmas_web_viewport(double* out);
void xmas_web_last_pointer(double* out);
void xmas_web_present(const uint8_t* rgba, const int* rects, int count, int x, int y, int width,
                      int height, int factorX, int factorY, double ratio);
void xmas_web_report(const char* line);
void xmas_web_show_text(const char* html);
void xmas_web_card_ended(int status);
void xmas_web_cursor(int visible);
void xmas_web_toggle_fullscreen(void);
void xmas_web_time_of_day(int* out);
void xmas_web_event(int kind, int value);
void xmas_web_tone(double tick, int counted, int ticks, int divisor);
void xmas_web_nap(int milliseconds);
}

// What a present works out and prescales: outside the card's namespace, as it never naps, so
// ASYNCIFY leaves it uninstrumented (its loops run each pass, over every change).
namespace {

using xmas::area;
using xmas::boundingBox;
using xmas::ColumnSpan;
using xmas::PAGE_HEIGHT;
using xmas::PAGE_WIDTH;
using xmas::PageChanges;
using xmas::PixelRect;
using xmas::PixelSize;

// The page in blocks of this many columns and rows: a change puts its whole block, and the
// changed blocks of a row of blocks go as one rectangle where few unchanged ones lie between.
// Only the changed pixels are prescaled here, but every rectangle is a put of its own onto the
// shown canvas, and a put's fixed cost outweighs the pixels it saves: a put of the whole
// prescaled page costs less than the hundred or so small ones a pass of snow would make. So
// rectangles that touch go as one where that adds little, and beyond a few their bounding box
// goes alone.
constexpr int BLOCK_WIDTH = 16;
constexpr int BLOCK_HEIGHT = 8;
constexpr int BLOCKS_ACROSS = PAGE_WIDTH / BLOCK_WIDTH;
constexpr int BLOCK_GAP_MERGED = 4;
constexpr int MERGE_WASTE_PIXELS = 4 * BLOCK_WIDTH * BLOCK_HEIGHT;  // page pixels a put is worth
constexpr size_t MOST_RECTANGLES = 16;

// The blocks the change finder's runs reach, as rectangles in page pixels.
[[gnu::noinline]] std::vector<PixelRect> pageChanges(const PageChanges& changes) {
  std::vector<PixelRect> rects;
  for (int top = 0; top < PAGE_HEIGHT; top += BLOCK_HEIGHT) {
    const int height = std::min(BLOCK_HEIGHT, PAGE_HEIGHT - top);
    bool changed[BLOCKS_ACROSS] = {};
    for (int y = top; y < top + height; ++y)
      for (const ColumnSpan* s = changes.rowBegin(y); s != changes.rowEnd(y); ++s)
        for (int b = s->first / BLOCK_WIDTH; b <= s->last / BLOCK_WIDTH; ++b) changed[b] = true;
    const size_t bandStart = rects.size();
    int first = -1, last = -1;
    for (int b = 0; b <= BLOCKS_ACROSS; ++b) {
      const bool here = b < BLOCKS_ACROSS && changed[b];
      if (here && first >= 0 && b - last > BLOCK_GAP_MERGED) {
        rects.push_back({first * BLOCK_WIDTH, top, (last - first + 1) * BLOCK_WIDTH, height});
        first = -1;
      }
      if (here) {
        if (first < 0) first = b;
        last = b;
      }
      if (b == BLOCKS_ACROSS && first >= 0)
        rects.push_back({first * BLOCK_WIDTH, top, (last - first + 1) * BLOCK_WIDTH, height});
    }
    // A band that changed in one run, as wide as the band above's one run, lengthens it.
    if (rects.size() == bandStart + 1 && bandStart > 0) {
      PixelRect& above = rects[bandStart - 1];
      const PixelRect& here = rects[bandStart];
      if (above.x == here.x && above.width == here.width && above.y + above.height == top) {
        above.height += here.height;
        rects.pop_back();
      }
    }
  }
  return rects;
}

// The rectangles to put for those changes, a row of blocks at a time: one that touches a
// rectangle of the rows above joins it where their bounding box adds at most
// MERGE_WASTE_PIXELS; beyond MOST_RECTANGLES, their bounding box goes alone.
[[gnu::noinline]] std::vector<PixelRect> rectanglesToSend(const std::vector<PixelRect>& rects) {
  std::vector<PixelRect> sent;
  for (const PixelRect& r : rects) {
    PixelRect* best = nullptr;
    int64_t bestWaste = MERGE_WASTE_PIXELS + 1;
    for (PixelRect& s : sent) {
      if (s.y + s.height != r.y) continue;
      const int64_t waste = area(boundingBox(s, r)) - area(s) - area(r);
      if (waste < bestWaste) {
        bestWaste = waste;
        best = &s;
      }
    }
    if (best) {
      *best = boundingBox(*best, r);
    } else {
      sent.push_back(r);
    }
  }
  if (sent.size() <= MOST_RECTANGLES) return sent;
  PixelRect box = sent.front();
  for (const PixelRect& r : sent) box = boundingBox(box, r);
  return {box};
}

// The page's pixels first..last of row y (0xFFRRGGBB) as the canvas's bytes R, G, B, A, each
// repeated factors.width times across and on factors.height rows of the prescaled page `out`.
void prescaleSpan(const uint32_t* page, int y, ColumnSpan span, PixelSize factors, uint32_t* out) {
  const int width = PAGE_WIDTH * factors.width;
  uint32_t* row = out + static_cast<size_t>(y) * factors.height * width;
  for (int x = span.first; x <= span.last; ++x) {
    const uint32_t p = page[y * PAGE_WIDTH + x];
    const uint32_t rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    for (int k = 0; k < factors.width; ++k) row[x * factors.width + k] = rgba;
  }
  const size_t bytes = static_cast<size_t>(span.last - span.first + 1) * factors.width * 4;
  for (int k = 1; k < factors.height; ++k)
    std::memcpy(row + k * width + span.first * factors.width, row + span.first * factors.width,
                bytes);
}

// Every changed pixel of `found`, from `page` (0xFFRRGGBB), into the prescaled page `out`.
[[gnu::noinline]] void prescaleChanges(const PageChanges& found, const uint32_t* page,
                                       PixelSize factors, uint32_t* out) {
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (const ColumnSpan* s = found.rowBegin(y); s != found.rowEnd(y); ++s)
      prescaleSpan(page, y, *s, factors, out);
}

}  // namespace

namespace xmas {

namespace {

constexpr double FRAME_MS = 1000.0 / 60;
constexpr int AUDIO_CHUNK = 4096;  // the most frames rendered at once (the page asks 4096)
constexpr int64_t LONGEST_NAP_US = 100'000;  // page events are handled while the card naps
constexpr double TOUCH_REACH_CSS = 10;       // how near a button a finger may land to choose it

// The nearest point of a target that lies within `reach` of (x, y), or nothing: positions in
// driver pixels, `perX` and `perY` driver pixels to the unit `reach` is in.
std::optional<DriverPoint> nearTarget(std::span<const PointerTarget> targets, double x, double y,
                                      double perX, double perY, double reach) {
  std::optional<DriverPoint> best;
  double bestDistance = reach;
  for (const PointerTarget& t : targets) {
    // A driver position covers [p, p + 1).
    const double dx = std::max({t.left - x, 0.0, x - (t.right + 1.0)}) / perX;
    const double dy = std::max({t.top - y, 0.0, y - (t.bottom + 1.0)}) / perY;
    const double distance = std::hypot(dx, dy);
    if (distance > bestDistance) continue;
    bestDistance = distance;
    best = DriverPoint{std::clamp(static_cast<int>(std::floor(x)), int{t.left}, int{t.right}),
                       std::clamp(static_cast<int>(std::floor(y)), int{t.top}, int{t.bottom})};
  }
  return best;
}

// The DOM's names of the keys that type no character, as the PC key names.
constexpr std::pair<std::string_view, std::string_view> DOM_KEYS[] = {
    {"Escape", "esc"}, {"Enter", "enter"},    {"Tab", "tab"},        {"Backspace", "backspace"},
    {"ArrowUp", "up"}, {"ArrowDown", "down"}, {"ArrowLeft", "left"}, {"ArrowRight", "right"},
    {"Home", "home"},  {"End", "end"},        {"PageUp", "pgup"},    {"PageDown", "pgdn"},
    {"Insert", "ins"}, {"Delete", "del"},
};

enum class KeyUse { Ignore, Card, CardAndBrowser, Fullscreen };

struct WebKey {
  KeyUse use = KeyUse::Ignore;
  std::string key;
};

WebKey translateKey(const EmscriptenKeyboardEvent& e) {
  const std::string_view name(e.key);
  if (name == "F11") return {};  // the browser's own full screen
  if (e.altKey && name == "Enter") return {KeyUse::Fullscreen, {}};
  if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    std::string lower(name);
    lower[0] = 'f';
    if (auto key = pcKeyResult(lower)) return {KeyUse::CardAndBrowser, std::move(*key)};
    return {};
  }
  for (const auto& [dom, pc] : DOM_KEYS)
    if (dom == name) return {KeyUse::Card, *pcKeyResult(pc)};
  const std::optional<char32_t> cp = singleCodePoint(name);
  if (!cp) return {};
  // Ctrl with a letter has a character code, 1..26; the browser keeps its shortcuts.
  if (e.ctrlKey && !e.altKey) {
    if (auto key = pcControlLetterResult(*cp)) return {KeyUse::CardAndBrowser, std::move(*key)};
    return {};
  }
  if (const auto byte = unicodeToCp437(*cp)) return {KeyUse::Card, std::string(1, *byte)};
  return {};
}

// The text screen's 16 colours, as the attribute's foreground and background (with bit 7
// blinking) choose them.
std::string textScreenHtml(const TextCells& cells) {
  std::string html;
  html.reserve(TEXT_COLUMNS * TEXT_ROWS * 4);
  for (int row = 0; row < TEXT_ROWS; ++row) {
    int attribute = -1;
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const TextCell& cell = cells[row * TEXT_COLUMNS + column];
      if (cell.attribute != attribute) {
        if (attribute >= 0) html += "</span>";
        attribute = cell.attribute;
        html += "<span class=\"f" + std::to_string(attribute & 15) + " b" +
                std::to_string((attribute >> 4) & 7) + ((attribute & 0x80) ? " blink" : "") + "\">";
      }
      switch (cell.character) {
        case '<':
          html += "&lt;";
          break;
        case '>':
          html += "&gt;";
          break;
        case '&':
          html += "&amp;";
          break;
        default:
          html += cp437ToUtf8(cell.character);
      }
    }
    html += "</span>\n";
  }
  return html;
}

class WebPlatform;
WebPlatform* current = nullptr;  // the page's callbacks reach the running card through it

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(const WebOptions& options);
  ~WebPlatform() override;

  void showCard(const DisplayView& view) override;
  void showText(const TextCells& cells, int cursorRow, int cursorColumn) override;
  void mouseService(MouseRegisters& registers) override;
  std::string readKey() override;
  TimeOfDay timeOfDay() override;
  int64_t steadyMicroseconds() override {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
  }
  void pumpEvents() override {}
  void idle() override;
  void idleUntil(int64_t dueMicroseconds) override;
  bool closeRequested() override;
  bool canWaitForKey() override { return true; }
  void takeTick(TickHandler handler, void* context) override {
    handler_ = handler;
    context_ = context;
  }
  void releaseTick() override {
    handler_ = nullptr;
    context_ = nullptr;
  }
  // One thread: the audio callback runs only while the card flow yields in idle(), never in
  // the middle of a change the card makes.
  void holdTick() override {}
  void letTickRun() override {}
  // The tick has left the card its play event: the rendering stops there, so the card takes it
  // before the next tick runs, as it would with the tick beside it on a thread of its own.
  void wakeCardFlow() override { cardOwed_ = true; }
  void setToneDivisor(uint16_t divisor) override { synth_.setDivisor(divisor); }
  void connectSpeaker(bool connected) override { synth_.setConnected(connected); }
  void finishRun(int status) override;
  void cardEvent(CardEvent event, int value) override {
    xmas_web_event(static_cast<int>(event), value);
  }
  void pointerTargets(std::span<const PointerTarget> targets) override {
    targets_.assign(targets.begin(), targets.end());
  }
  void fatalReportShown(const std::string& line) override {
    reportWaits_ = true;
    xmas_web_report(line.c_str());
  }

  void toneEntryTaken(bool counted, uint16_t ticks, uint16_t divisor) override {
    xmas_web_tone(static_cast<double>(timing_.ticksDone()), counted, ticks, divisor);
  }

  int renderAudio(int frames);
  const float* audioOut() const { return audioOut_.data(); }

 private:
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);
  void layOut();
  void pointerAt(long clientX, long clientY);
  void fingerDown(long clientX, long clientY);
  void setButton(int button, bool down);
  void listen(bool on);
  void presentIfDue();
  void applyCursor() { xmas_web_cursor(pointer_.showCount() == 0); }

  WebOptions options_;
  bool cardShown_ = false;
  DisplayView view_{};
  std::vector<uint32_t> shown_;  // the page prescaled by factors_: what the shown canvas holds
  PixelSize factors_{};
  ChangeFinder changes_;  // what the card drew since the last present
  uint8_t shownPalette_[16] = {};
  std::vector<int> rects_;  // x, y, width, height of each change
  double lastPresentMs_ = -1e9;
  bool layoutChanged_ = true;
  PixelRect picture_{};
  double ratio_ = 1.0;  // device pixels per CSS pixel

  PointerDriver pointer_{true};
  double lastClient_[2] = {-1, -1};  // where the page last saw the mouse, in CSS pixels
  std::vector<PointerTarget> targets_;
  int finger_ = -1;  // the touch that moves the pointer, by its identifier
  bool fingerPressed_ = false;
  bool reportWaits_ = false;
  KeyQueue keys_;

  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  // At the page's audio rate (48 kHz where the browser grants it), so ticks stay exact.
  SpeakerSynth synth_{xmas_web_sample_rate()};
  TickTiming timing_{xmas_web_sample_rate()};
  std::vector<int16_t> samples_ = std::vector<int16_t>(AUDIO_CHUNK);
  std::vector<float> audioOut_ = std::vector<float>(AUDIO_CHUNK);
  bool cardOwed_ = false;
  bool ended_ = false;
};

WebPlatform::WebPlatform(const WebOptions& options) : options_(options) {
  current = this;
  listen(true);
  xmas_web_last_pointer(lastClient_);
  layOut();
}

void WebPlatform::listen(bool on) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  void* self = on ? this : nullptr;
  emscripten_set_keydown_callback(window, self, true, on ? &WebPlatform::onKey : nullptr);
  const em_mouse_callback_func mouse = on ? &WebPlatform::onMouse : nullptr;
  emscripten_set_mousemove_callback(document, self, false, mouse);
  emscripten_set_mousedown_callback(document, self, false, mouse);
  emscripten_set_mouseup_callback(document, self, false, mouse);
  // Touch on the card itself: the letterbox's button keeps the browser's own taps.
  const em_touch_callback_func touch = on ? &WebPlatform::onTouch : nullptr;
  emscripten_set_touchstart_callback("#view", self, false, touch);
  emscripten_set_touchmove_callback("#view", self, false, touch);
  emscripten_set_touchend_callback("#view", self, false, touch);
  emscripten_set_touchcancel_callback("#view", self, false, touch);
  emscripten_set_resize_callback(window, self, false, on ? &WebPlatform::onResize : nullptr);
}

WebPlatform::~WebPlatform() {
  finishRun(0);
}

void WebPlatform::layOut() {
  double viewport[3] = {};  // CSS width and height, device pixels per CSS pixel
  xmas_web_viewport(viewport);
  ratio_ = std::max(viewport[2], 0.25);
  picture_ = letterbox(static_cast<int>(std::lround(viewport[0] * ratio_)),
                       static_cast<int>(std::lround(viewport[1] * ratio_)));
  layoutChanged_ = true;
}

EM_BOOL WebPlatform::onResize(int, const EmscriptenUiEvent*, void* self) {
  static_cast<WebPlatform*>(self)->layOut();
  return false;
}

EM_BOOL WebPlatform::onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  WebKey k = translateKey(*e);
  switch (k.use) {
    case KeyUse::Ignore:
      return false;
    case KeyUse::Fullscreen:
      xmas_web_toggle_fullscreen();
      return true;
    case KeyUse::Card:
      p->keys_.push(std::move(k.key));
      return true;
    case KeyUse::CardAndBrowser:
      p->keys_.push(std::move(k.key));
      return false;
  }
  return false;
}

EM_BOOL WebPlatform::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  // The browser sends moves of its own when the page changes under a still mouse (as when the
  // start screen goes): they are no movement.
  const bool moved = e->clientX != p->lastClient_[0] || e->clientY != p->lastClient_[1];
  p->lastClient_[0] = static_cast<double>(e->clientX);
  p->lastClient_[1] = static_cast<double>(e->clientY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && !moved) return false;
  p->pointerAt(e->clientX, e->clientY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || (e->button != 0 && e->button != 2)) return false;
  p->setButton(e->button == 0 ? 0 : 1, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
  return false;
}

// A click quicker than the card's polling (both events within one yield) still shows as a
// press: the release waits until the card has read the button down once.
void WebPlatform::setButton(int button, bool down) {
  if (down && reportWaits_) keys_.push(" ");  // "Hit any key" by hand
  // A click quicker than the card's polling is the pointer driver's to keep.
  pointer_.setButton(button, down);
}

// One finger is the left button; the browser makes no mouse of it (nor scrolls or zooms).
EM_BOOL WebPlatform::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  for (int k = 0; k < e->numTouches; ++k) {
    const EmscriptenTouchPoint& t = e->touches[k];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && p->finger_ < 0) {
      p->finger_ = static_cast<int>(t.identifier);
      p->fingerDown(t.clientX, t.clientY);
    } else if (t.identifier == p->finger_ && type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      p->pointerAt(t.clientX, t.clientY);
    } else if (t.identifier == p->finger_) {
      p->finger_ = -1;
      if (p->fingerPressed_) p->setButton(0, false);
      p->fingerPressed_ = false;
    }
  }
  return true;
}

// A tap always counts as a move, even onto the pointer's own place; with the menu open, one that
// lands just beside a button chooses the nearest. Only there is it a press too: a finger is
// still down when the menu opens under it, and would press CANCEL, where the menu puts the
// pointer.
void WebPlatform::fingerDown(long clientX, long clientY) {
  if (reportWaits_) {
    keys_.push(" ");  // "Hit any key" by hand
    return;
  }
  if (cardShown_ && picture_.width > 0 && picture_.height > 0) {
    const double x = (clientX * ratio_ - picture_.x) * PAGE_WIDTH / picture_.width;
    const double y = (clientY * ratio_ - picture_.y) * PAGE_HEIGHT / picture_.height;
    const double perX = PAGE_WIDTH * ratio_ / picture_.width;
    const double perY = PAGE_HEIGHT * ratio_ / picture_.height;
    const std::optional<DriverPoint> near = nearTarget(targets_, x, y, perX, perY, TOUCH_REACH_CSS);
    if (near) {
      pointer_.moveTo(near->x, near->y);
    } else {
      const int oldX = pointer_.x(), oldY = pointer_.y();
      pointerAt(clientX, clientY);
      if (targets_.empty() && pointer_.x() == oldX && pointer_.y() == oldY)
        pointer_.moveTo(oldX > 0 ? oldX - 1 : oldX + 1, oldY);
    }
  }
  fingerPressed_ = !targets_.empty();
  if (fingerPressed_) setButton(0, true);
}

void WebPlatform::pointerAt(long clientX, long clientY) {
  if (!cardShown_) return;
  const DriverPoint d = windowToDriver(picture_, static_cast<int>(std::floor(clientX * ratio_)),
                                       static_cast<int>(std::floor(clientY * ratio_)));
  pointer_.moveTo(d.x, d.y);
}

void WebPlatform::showCard(const DisplayView& view) {
  view_ = view;
  if (!cardShown_) {
    cardShown_ = true;
    layoutChanged_ = true;
    applyCursor();
  }
  presentIfDue();
}

void WebPlatform::showText(const TextCells& cells, int, int) {
  cardShown_ = false;
  if (xmas_web_drop_pending()) return;  // the next card follows at once
  xmas_web_show_text(textScreenHtml(cells).c_str());
}

void WebPlatform::mouseService(MouseRegisters& r) {
  const uint16_t function = r.ax;
  pointer_.service(r);
  if (function <= 2) applyCursor();
}

std::string WebPlatform::readKey() {
  return keys_.take();
}

TimeOfDay WebPlatform::timeOfDay() {
  int t[4] = {};
  xmas_web_time_of_day(t);
  return {static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[1]),
          static_cast<uint8_t>(std::min(t[2], 59)), static_cast<uint8_t>(t[3])};
}

void WebPlatform::idle() {
  presentIfDue();
  xmas_web_nap(1);
}

// The snow's pace: one nap to the next pass, in which the page's events still come.
void WebPlatform::idleUntil(int64_t dueMicroseconds) {
  presentIfDue();
  // Rounded up: a nap that ends a little early costs a wake-up more for the rest.
  const int64_t wait = dueMicroseconds - steadyMicroseconds() + 999;
  xmas_web_nap(static_cast<int>(std::clamp<int64_t>(wait, 1000, LONGEST_NAP_US) / 1000));
}

// A dropped picture replaces the card: this one ends as on EXIT PROGRAM, the next one follows.
bool WebPlatform::closeRequested() {
  return xmas_web_drop_pending() != 0;
}

// At most one frame per display refresh, and only what changed; a hidden tab gets none.
void WebPlatform::presentIfDue() {
  if (!cardShown_ || !view_.palette) return;
  const double now = emscripten_get_now();
  if (now - lastPresentMs_ < FRAME_MS) return;
  if (!xmas_web_visible()) return;  // a hidden tab catches up when shown
  const PixelSize f = prescaleFactors(picture_);
  const int shownWidth = PAGE_WIDTH * f.width;
  if (f.width != factors_.width || f.height != factors_.height) {
    factors_ = f;
    shown_.assign(static_cast<size_t>(shownWidth) * PAGE_HEIGHT * f.height, 0);
    layoutChanged_ = true;
  }
  const bool whole =
      layoutChanged_ || std::memcmp(shownPalette_, view_.palette, sizeof shownPalette_) != 0;
  const PageChanges& found = changes_.take(view_, whole);
  if (found.empty()) return;
  std::vector<PixelRect> changes;
  if (whole) {
    changes.push_back({0, 0, PAGE_WIDTH, PAGE_HEIGHT});
  } else {
    changes = pageChanges(found);
  }
  lastPresentMs_ = now;
  layoutChanged_ = false;
  std::memcpy(shownPalette_, view_.palette, sizeof shownPalette_);
  // Only what changed is prescaled: the rest of shown_ still holds what the canvas shows, so a
  // put may reach beyond it.
  prescaleChanges(found, changes_.argb(), f, shown_.data());
  changes = rectanglesToSend(changes);
  rects_.clear();
  for (const PixelRect& r : changes) rects_.insert(rects_.end(), {r.x, r.y, r.width, r.height});
  xmas_web_present(reinterpret_cast<const uint8_t*>(shown_.data()), rects_.data(),
                   static_cast<int>(changes.size()), picture_.x, picture_.y, picture_.width,
                   picture_.height, f.width, f.height, ratio_);
}

// Up to `frames` frames of the speaker into audioOut(), running the ticks they pass; fewer when
// a tick leaves the card its play event (the page wakes the card and asks for the rest).
int WebPlatform::renderAudio(int frames) {
  frames = std::clamp(frames, 0, AUDIO_CHUNK);
  cardOwed_ = false;
  std::span<int16_t> rest(samples_.data(), static_cast<size_t>(frames));
  const int done = static_cast<int>(timing_.playWhile(
      rest.size(),
      [this] {
        if (handler_) handler_(context_);
        return !cardOwed_;
      },
      [&rest, this](size_t n) {
        synth_.render(rest.first(n));
        rest = rest.subspan(n);
      }));
  const float gain = options_.mute || ended_ ? 0.0f : 1.0f / 32768;
  for (int i = 0; i < done; ++i) audioOut_[i] = samples_[i] * gain;
  return done;
}

void WebPlatform::finishRun(int) {
  if (ended_) return;
  ended_ = true;
  handler_ = nullptr;
  synth_.setConnected(false);
  listen(false);
  xmas_web_cursor(1);
  if (current == this) current = nullptr;
}

}  // namespace

std::unique_ptr<Platform> makeWebPlatform(const WebOptions& options) {
  return std::make_unique<WebPlatform>(options);
}

namespace web {

bool hasOption(const char* name) {
  return xmas_web_option(name, nullptr, 0) >= 0;
}

std::string option(const char* name) {
  const int length = xmas_web_option(name, nullptr, 0);
  if (length <= 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  xmas_web_option(name, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool fetchFile(const std::string& url, const std::string& path) {
  return xmas_web_fetch(url.c_str(), path.c_str()) != 0;
}

bool waitToOpen() {
  return xmas_web_wait_open() != 0 && takeDroppedPicture();
}

bool takeDroppedPicture() {
  return xmas_web_take_drop() != 0;
}

void cardEnded(int status) {
  xmas_web_card_ended(status);
}

}  // namespace web

}  // namespace xmas

// The audio node's callback: up to `frames` samples of the speaker, running the ticks they pass,
// at xmas_web_audio_out(); silence while no card runs. Answers how many it made.
extern "C" EMSCRIPTEN_KEEPALIVE int xmas_web_render_audio(int frames) {
  if (xmas::current) return xmas::current->renderAudio(frames);
  return std::clamp(frames, 0, xmas::AUDIO_CHUNK);
}

extern "C" EMSCRIPTEN_KEEPALIVE const float* xmas_web_audio_out() {
  static const std::vector<float> silence(xmas::AUDIO_CHUNK);
  return xmas::current ? xmas::current->audioOut() : silence.data();
}
