#pragma once
// The page's mouse, touch and keys for the card. The mouse maps through the letterbox to driver
// positions; the cursor shows while the driver's show count says so. One finger on the card is
// the left button: a tap always counts as a move, and with the menu open a tap near a button
// chooses the nearest (portable/touch_targets.h). A tap or click answers the fatal report as a
// key does. Not: moving the system cursor (function 4 moves the driver's position only).

#include <emscripten/html5.h>

#include <span>
#include <string>
#include <vector>

#include "backends/web/web_presenter.h"
#include "machine/key_queue.h"
#include "machine/pointer_driver.h"
#include "platform/platform.h"

namespace xmas {

class WebInput {
 public:
  // Maps through the presenter's letterbox.
  explicit WebInput(const WebPresenter& presenter);
  void listen(bool on);

  void mouseService(MouseRegisters& registers);
  std::string readKey();
  void pointerTargets(std::span<const PointerTarget> targets);
  // The fatal report waits: a click or a tap is its key.
  void reportShown() { reportWaits_ = true; }
  // The page's cursor as the driver's show count says.
  void applyCursor() const;
  // A click on one of the places the pointer can choose, by its index; false when none is.
  bool clickTarget(int index);

 private:
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
  void pointerAt(long clientX, long clientY);
  void fingerDown(long clientX, long clientY);
  void setButton(int button, bool down);

  const WebPresenter& presenter_;
  PointerDriver pointer_{true};
  double lastClient_[2] = {-1, -1};  // where the page last saw the mouse, in CSS pixels
  std::vector<PointerTarget> targets_;
  int finger_ = -1;  // the touch that moves the pointer, by its identifier
  bool fingerPressed_ = false;
  bool reportWaits_ = false;
  KeyQueue keys_;
};

}  // namespace xmas
