#include "backends/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "machine/page_pixels.h"
#include "machine/pc_keys.h"
#include "machine/pointer_driver.h"
#include "machine/speaker_synth.h"
#include "machine/tick_timing.h"
#include "present/terminal_text.h"
#include "present/window_geometry.h"

// The page's side, in web_bridge.js.
extern "C" {
int xmas_web_option(const char* name, char* out, int size);
int xmas_web_fetch(const char* url, const char* path);
int xmas_web_take_open(void);
int xmas_web_drop_pending(void);
int xmas_web_take_drop(void);
int xmas_web_sample_rate(void);
void xmas_web_viewport(double* out);
void xmas_web_last_pointer(double* out);
void xmas_web_present(const uint8_t* rgba, int x, int y, int width, int height, int factorX,
                      int factorY, double ratio);
void xmas_web_show_text(const char* html);
void xmas_web_card_ended(int status);
void xmas_web_cursor(int visible);
void xmas_web_toggle_fullscreen(void);
void xmas_web_time_of_day(int* out);
void xmas_web_event(int kind, int value);
void xmas_web_tone(double tick, int counted, int ticks, int divisor);
}

namespace xmas {

namespace {

constexpr double FRAME_MS = 1000.0 / 60;
constexpr int AUDIO_CHUNK = 4096;  // the most frames rendered at once (the page asks 2048)
constexpr size_t SNAPSHOT_BYTES = size_t{PLANE_COUNT} * PLANE_USED_BYTES + 16;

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
    const char32_t lower = *cp | 0x20;
    if (lower >= 'a' && lower <= 'z')
      return {KeyUse::CardAndBrowser, std::string(1, static_cast<char>(lower - 'a' + 1))};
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
  void setToneDivisor(uint16_t divisor) override { synth_.setDivisor(divisor); }
  void connectSpeaker(bool connected) override { synth_.setConnected(connected); }
  void endProgram(int status) override;
  void cardEvent(CardEvent event, int value) override {
    xmas_web_event(static_cast<int>(event), value);
  }

  void toneEntryTaken(bool counted, uint16_t ticks, uint16_t divisor) override {
    xmas_web_tone(static_cast<double>(timing_.ticksDone()), counted, ticks, divisor);
  }

  float* renderAudio(int frames);

 private:
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);
  void layOut();
  void pointerAt(long clientX, long clientY);
  void presentIfDue();
  void applyCursor() { xmas_web_cursor(pointer_.showCount() == 0); }

  WebOptions options_;
  bool cardShown_ = false;
  DisplayView view_{};
  std::vector<uint8_t> shown_;  // the planes and palette last presented
  std::vector<uint32_t> rgba_;
  std::vector<uint32_t> scaled_;
  double lastPresentMs_ = -1e9;
  bool layoutChanged_ = true;
  PixelRect picture_{};
  double ratio_ = 1.0;  // device pixels per CSS pixel

  PointerDriver pointer_{true};
  double lastClient_[2] = {-1, -1};   // where the page last saw the mouse, in CSS pixels
  bool pressRead_[2] = {true, true};  // the card has read the button since it went down
  bool releaseWaits_[2] = {false, false};
  std::deque<std::string> keys_;

  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  // At the page's audio rate (48 kHz where the browser grants it), so ticks stay exact.
  SpeakerSynth synth_{xmas_web_sample_rate()};
  TickTiming timing_{xmas_web_sample_rate()};
  std::vector<int16_t> samples_ = std::vector<int16_t>(AUDIO_CHUNK);
  std::vector<float> audioOut_ = std::vector<float>(AUDIO_CHUNK);
  bool ended_ = false;
};

WebPlatform::WebPlatform(const WebOptions& options)
    : options_(options), shown_(SNAPSHOT_BYTES), rgba_(PAGE_WIDTH * PAGE_HEIGHT) {
  current = this;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(window, this, true, &WebPlatform::onKey);
  emscripten_set_mousemove_callback(document, this, false, &WebPlatform::onMouse);
  emscripten_set_mousedown_callback(document, this, false, &WebPlatform::onMouse);
  emscripten_set_mouseup_callback(document, this, false, &WebPlatform::onMouse);
  emscripten_set_resize_callback(window, this, false, &WebPlatform::onResize);
  xmas_web_last_pointer(lastClient_);
  layOut();
}

WebPlatform::~WebPlatform() {
  endProgram(0);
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
      p->keys_.push_back(std::move(k.key));
      return true;
    case KeyUse::CardAndBrowser:
      p->keys_.push_back(std::move(k.key));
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
  // A click quicker than the card's polling (both events within one yield) still shows as a
  // press: the release waits until the card has read the button down once.
  const int button = e->button == 0 ? 0 : 1;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    p->pointer_.setButton(button, true);
    p->pressRead_[button] = false;
    p->releaseWaits_[button] = false;
  } else if (p->pressRead_[button]) {
    p->pointer_.setButton(button, false);
  } else {
    p->releaseWaits_[button] = true;
  }
  return false;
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
  if (function != 3) return;
  for (int button = 0; button < 2; ++button) {
    pressRead_[button] = true;
    if (releaseWaits_[button]) pointer_.setButton(button, false);
    releaseWaits_[button] = false;
  }
}

std::string WebPlatform::readKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

TimeOfDay WebPlatform::timeOfDay() {
  int t[4] = {};
  xmas_web_time_of_day(t);
  return {static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[1]),
          static_cast<uint8_t>(std::min(t[2], 59)), static_cast<uint8_t>(t[3])};
}

void WebPlatform::idle() {
  presentIfDue();
  emscripten_sleep(1);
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
  uint8_t* snapshot = shown_.data();
  bool changed = layoutChanged_;
  for (int plane = 0; plane < PLANE_COUNT; ++plane) {
    uint8_t* saved = snapshot + size_t{PLANE_USED_BYTES} * plane;
    if (std::memcmp(saved, view_.planes[plane], PLANE_USED_BYTES) != 0) {
      std::memcpy(saved, view_.planes[plane], PLANE_USED_BYTES);
      changed = true;
    }
  }
  uint8_t* palette = snapshot + size_t{PLANE_USED_BYTES} * PLANE_COUNT;
  if (std::memcmp(palette, view_.palette, 16) != 0) {
    std::memcpy(palette, view_.palette, 16);
    changed = true;
  }
  if (!changed) return;
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
      visibility.hidden) {
    layoutChanged_ = true;  // shown again as soon as the tab is
    return;
  }
  lastPresentMs_ = now;
  layoutChanged_ = false;
  pageToArgb(view_, rgba_.data());
  // The whole-number prescale, here; the browser's linear stretch to the letterbox follows.
  const PixelSize f = prescaleFactors(picture_);
  const size_t width = size_t{PAGE_WIDTH} * f.width;
  scaled_.resize(width * PAGE_HEIGHT * f.height);
  uint32_t* out = scaled_.data();
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    uint32_t* row = out;
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const uint32_t p = rgba_[y * PAGE_WIDTH + x];
      // 0xFFRRGGBB as the canvas's bytes R, G, B, A.
      const uint32_t rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      for (int k = 0; k < f.width; ++k) *out++ = rgba;
    }
    for (int k = 1; k < f.height; ++k, out += width) std::copy_n(row, width, out);
  }
  xmas_web_present(reinterpret_cast<const uint8_t*>(scaled_.data()), picture_.x, picture_.y,
                   picture_.width, picture_.height, f.width, f.height, ratio_);
}

float* WebPlatform::renderAudio(int frames) {
  frames = std::clamp(frames, 0, AUDIO_CHUNK);
  std::span<int16_t> rest(samples_.data(), static_cast<size_t>(frames));
  timing_.play(
      rest.size(),
      [this] {
        if (handler_) handler_(context_);
      },
      [this, &rest](size_t n) {
        synth_.render(rest.first(n));
        rest = rest.subspan(n);
      });
  const float gain = options_.mute || ended_ ? 0.0f : 1.0f / 32768;
  for (int i = 0; i < frames; ++i) audioOut_[i] = samples_[i] * gain;
  return audioOut_.data();
}

void WebPlatform::endProgram(int) {
  if (ended_) return;
  ended_ = true;
  handler_ = nullptr;
  synth_.setConnected(false);
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(window, nullptr, true, nullptr);
  emscripten_set_mousemove_callback(document, nullptr, false, nullptr);
  emscripten_set_mousedown_callback(document, nullptr, false, nullptr);
  emscripten_set_mouseup_callback(document, nullptr, false, nullptr);
  emscripten_set_resize_callback(window, nullptr, false, nullptr);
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
  for (;;) {
    if (takeDroppedPicture()) return true;
    if (xmas_web_take_open()) return false;
    emscripten_sleep(20);
  }
}

bool takeDroppedPicture() {
  return xmas_web_take_drop() != 0;
}

void cardEnded(int status) {
  xmas_web_card_ended(status);
}

}  // namespace web

}  // namespace xmas

// The audio node's callback: `frames` samples of the speaker, running the ticks they pass;
// silence while no card runs.
extern "C" EMSCRIPTEN_KEEPALIVE float* xmas_web_render_audio(int frames) {
  if (xmas::current) return xmas::current->renderAudio(frames);
  static std::vector<float> silence(xmas::AUDIO_CHUNK);
  return silence.data();
}
