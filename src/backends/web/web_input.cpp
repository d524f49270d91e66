#include "backends/web/web_input.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <optional>
#include <utility>

#include "backends/web/dom_keys.h"
#include "backends/web/portable/touch_targets.h"
#include "backends/web/web_page_calls.h"

namespace xmas {

namespace {

// The input of the card that runs: the page's finger menu chooses through it.
WebInput* listening = nullptr;

}  // namespace

WebInput::WebInput(const WebPresenter& presenter) : presenter_(presenter) {
  xmas_web_last_pointer(lastClient_);
}

void WebInput::listen(bool on) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  void* self = on ? this : nullptr;
  if (on) listening = this;
  if (!on && listening == this) listening = nullptr;
  emscripten_set_keydown_callback(window, self, true, on ? &WebInput::onKey : nullptr);
  const em_mouse_callback_func mouse = on ? &WebInput::onMouse : nullptr;
  emscripten_set_mousemove_callback(document, self, false, mouse);
  emscripten_set_mousedown_callback(document, self, false, mouse);
  emscripten_set_mouseup_callback(document, self, false, mouse);
  // Touch on the card itself: the letterbox's button keeps the browser's own taps.
  const em_touch_callback_func touch = on ? &WebInput::onTouch : nullptr;
  emscripten_set_touchstart_callback("#view", self, false, touch);
  emscripten_set_touchmove_callback("#view", self, false, touch);
  emscripten_set_touchend_callback("#view", self, false, touch);
  emscripten_set_touchcancel_callback("#view", self, false, touch);
}

EM_BOOL WebInput::onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto* p = static_cast<WebInput*>(self);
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

EM_BOOL WebInput::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto* p = static_cast<WebInput*>(self);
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

void WebInput::setButton(int button, bool down) {
  if (down && reportWaits_) keys_.push(" ");  // "Hit any key" by hand
  // A click quicker than the card's polling (both events within one yield) still shows as a
  // press: the pointer driver keeps it until a status read has seen it.
  pointer_.setButton(button, down);
}

// One finger is the left button; the browser makes no mouse of it (nor scrolls or zooms).
EM_BOOL WebInput::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto* p = static_cast<WebInput*>(self);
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
void WebInput::fingerDown(long clientX, long clientY) {
  if (reportWaits_) {
    keys_.push(" ");  // "Hit any key" by hand
    return;
  }
  const PixelRect& picture = presenter_.picture();
  if (presenter_.cardShown() && picture.width > 0 && picture.height > 0) {
    const std::optional<DriverPoint> near =
        xmas_web::touchedTarget(targets_, picture, presenter_.ratio(), static_cast<double>(clientX),
                                static_cast<double>(clientY));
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

// A click on the target's middle, as the mouse would make it: the card sees the press at its
// next status read, and draws and holds its button itself.
bool WebInput::clickTarget(int index) {
  if (index < 0 || static_cast<size_t>(index) >= targets_.size()) return false;
  const PointerTarget& t = targets_[static_cast<size_t>(index)];
  pointer_.moveTo((t.left + t.right) / 2, (t.top + t.bottom) / 2);
  setButton(0, true);
  setButton(0, false);
  return true;
}

void WebInput::pointerAt(long clientX, long clientY) {
  if (!presenter_.cardShown()) return;
  const double ratio = presenter_.ratio();
  const DriverPoint d =
      windowToDriver(presenter_.picture(), static_cast<int>(std::floor(clientX * ratio)),
                     static_cast<int>(std::floor(clientY * ratio)));
  pointer_.moveTo(d.x, d.y);
}

void WebInput::mouseService(MouseRegisters& r) {
  const uint16_t function = r.ax;
  pointer_.service(r);
  if (function <= 2) applyCursor();
}

std::string WebInput::readKey() {
  return keys_.take();
}

void WebInput::pointerTargets(std::span<const PointerTarget> targets) {
  targets_.assign(targets.begin(), targets.end());
  xmas_web_targets(static_cast<int>(targets_.size()));
}

void WebInput::applyCursor() const {
  xmas_web_cursor(pointer_.showCount() == 0);
}

}  // namespace xmas

// The page's finger menu: its button `index` (in the order of the card's targets) clicked.
extern "C" EMSCRIPTEN_KEEPALIVE int xmas_web_click_target(int index) {
  return xmas::listening && xmas::listening->clickTarget(index) ? 1 : 0;
}
