/*
 * Runs the program's screen, keys, pointer, clock and ticks on SDL2 and the terminal. The presence
 * of window_ is the mode: showCard creates it, showText destroys it, and readKey and the pointer
 * code follow it. SDL events arrive only through pumpEvents, which idle also calls; they fill the
 * key queue, move the pointer state and set the close flag, and the caller collects these later.
 * So a caller waiting for a key in the window has to keep pumping.
 */
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "platform/pointer_driver.h"
#include "platform/sdl/card_window.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/tick_source.h"
#include "platform/terminal_text.h"

namespace xmas {

namespace {

// With no display SDL still starts its video, on a driver that no user can see or point in.
bool isWindowSystem(const char* driver) {
  if (!driver) return false;
  const std::string_view name(driver);
  return name != "offscreen" && name != "dummy";
}

// Without a Wayland compositor, asking for one only prints the library's complaints; choose
// the X driver, or none at all, unless the user chose a driver.
bool initialiseVideo() {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("DISPLAY") != nullptr ? "x11" : "offscreen");
  // A failure is not fatal: videoReady_ stays false, and event polling, cursor changes and
  // SDL_Quit are then skipped.
  return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(const SdlOptions& options);
  // Runs the same shutdown as an explicit endProgram; ended_ makes the second call do nothing.
  ~SdlPlatform() override { endProgram(0); }

  void showCard(const DisplayView& view) override;
  void showText(const TextCells& cells, int cursorRow, int cursorColumn) override;
  void mouseService(MouseRegisters& registers) override;
  std::string readKey() override;
  TimeOfDay timeOfDay() override;
  int64_t steadyMicroseconds() override;
  void pumpEvents() override;
  void idle() override;
  bool closeRequested() override { return closeRequested_; }
  bool canWaitForKey() override { return window_ != nullptr || TerminalKeys::available(); }
  void takeTick(TickHandler handler, void* context) override { ticks_.take(handler, context); }
  void releaseTick() override { ticks_.release(); }
  void holdTick() override { ticks_.hold(); }
  void letTickRun() override { ticks_.letRun(); }
  void setToneDivisor(uint16_t divisor) override { ticks_.setDivisor(divisor); }
  void connectSpeaker(bool connected) override { ticks_.connect(connected); }
  void endProgram(int status) override;

 private:
  void handle(const SDL_Event& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void pointerAt(int windowX, int windowY);
  void applyCursor();

  SdlOptions options_;
  // Members are initialised in the order declared here: videoReady_ has to come before
  // windowSystem_, which reads it, and windowSystem_ before pointer_, which is constructed from
  // it.
  bool videoReady_ = false;
  bool windowSystem_ = false;
  std::unique_ptr<CardWindow> window_;

  PointerDriver pointer_;

  std::deque<std::string> keys_;
  // Stays true once set; nothing here clears it.
  bool closeRequested_ = false;
  TickSource ticks_;
  TerminalScreen terminal_;
  TerminalKeys terminalKeys_;
  bool ended_ = false;
};

SdlPlatform::SdlPlatform(const SdlOptions& options)
    : options_(options),
      videoReady_(initialiseVideo()),
      windowSystem_(videoReady_ && isWindowSystem(SDL_GetCurrentVideoDriver())),
      pointer_(windowSystem_),
      ticks_(options.mute),
      terminal_(standardOutputStyle()) {}

void SdlPlatform::showCard(const DisplayView& view) {
  // True for the first card and again after a showText. The new window starts from
  // options_.fullscreen, whatever was toggled in the one before.
  if (!window_) {
    window_ = std::make_unique<CardWindow>(options_.fullscreen);
    terminal_.forget();
    applyCursor();
  }
  window_->show(view);
}

void SdlPlatform::showText(const TextCells& cells, int cursorRow, int) {
  // Closing the window also switches readKey over to the terminal.
  window_.reset();
  const std::string text = terminal_.update(cells, cursorRow);
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Without the flush the text could stay in the stdio buffer while the program waits for a key.
  std::fflush(stdout);
}

// Without a window system nobody answers: the registers come back as they went in, so a reset
// reads 0.
void SdlPlatform::mouseService(MouseRegisters& r) {
  // Copied first, because service gets the registers by reference and may overwrite ax with its
  // answer.
  const uint16_t function = r.ax;
  pointer_.service(r);
  if (!windowSystem_) return;
  if (function <= 2) applyCursor();
  if (function == 4 && window_) {
    // Function 4 also moves the real pointer to the matching window position, so the next motion
    // event continues from there instead of jumping back.
    const WindowPoint p = driverToWindow(window_->pictureInWindow(), pointer_.x(), pointer_.y());
    SDL_WarpMouseInWindow(window_->window(), p.x, p.y);
  }
}

void SdlPlatform::applyCursor() {
  // The system cursor shows only while the count is exactly 0; any other value hides it.
  if (videoReady_) SDL_ShowCursor(pointer_.showCount() == 0 ? SDL_ENABLE : SDL_DISABLE);
}

// Queued keys go first in either mode, so those typed before the window closed are still delivered
// in order. With a window open and nothing queued the result is an empty string, at once and
// without polling for events.
std::string SdlPlatform::readKey() {
  if (!keys_.empty()) {
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  // In the text mode the keys come from the terminal.
  if (!window_) return terminalKeys_.readKey();
  return "";
}

TimeOfDay SdlPlatform::timeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // Rounding down to the whole second keeps the remainder within 0 to 999 ms, before 1970 too. A
  // remainder of 987 ms gives 98 hundredths, so the field stays within 0 to 99.
  const auto second = floor<seconds>(now);
  const time_t t = system_clock::to_time_t(second);
  tm local{};
  localtime_r(&t, &local);
  const auto hundredths = duration_cast<milliseconds>(now - second).count() / 10;
  return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
          // A leap second shows as the 59th.
          static_cast<uint8_t>(std::min(local.tm_sec, 59)), static_cast<uint8_t>(hundredths)};
}

// Counts from an arbitrary start and is unaffected by changes to the wall clock, so only
// differences between two readings mean anything.
int64_t SdlPlatform::steadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SdlPlatform::pumpEvents() {
  if (!videoReady_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  // After the queue is drained, so that redraws requested by the events just handled are already
  // known.
  if (window_) window_->presentIfDue();
}

void SdlPlatform::idle() {
  pumpEvents();
  // Gives up the processor for about a millisecond, so a loop that waits by calling idle does not
  // spin.
  SDL_Delay(1);
}

void SdlPlatform::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(e.window);
      break;
    case SDL_KEYDOWN: {
      // Presses and text input append to the same queue, which keeps keys in the order their
      // events came. A fullscreen toggle with no window open is dropped and does not become a key.
      KeyTranslation t = translateKeyDown(e.key.keysym.sym, e.key.keysym.mod);
      if (t.outcome == KeyOutcome::ToggleFullscreen && window_) window_->toggleFullscreen();
      if (t.outcome == KeyOutcome::Key) keys_.push_back(std::move(t.key));
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& key : translateTextInput(e.text.text)) keys_.push_back(std::move(key));
      break;
    case SDL_MOUSEMOTION:
      pointerAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The position is updated before the button, so a press is recorded where it happened even
      // if no motion event came first. Left is button 0 and right is 1; other buttons only update
      // the position.
      pointerAt(e.button.x, e.button.y);
      if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
        pointer_.setButton(e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                           e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

void SdlPlatform::handleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      if (window_) window_->redrawSoon();
      break;
    default:
      break;
  }
}

void SdlPlatform::pointerAt(int windowX, int windowY) {
  // Window coordinates can be converted only relative to the picture's place in an open window.
  if (!window_) return;
  const DriverPoint p = windowToDriver(window_->pictureInWindow(), windowX, windowY);
  pointer_.moveTo(p.x, p.y);
}

// Safe to repeat, since only the first call acts. The ticks stop and the window goes before
// SDL_Quit, because SDL objects must not outlive the library; left to the member destructors, the
// window would be destroyed after it. The status is not used here.
void SdlPlatform::endProgram(int) {
  if (ended_) return;
  ended_ = true;
  ticks_.stop();
  window_.reset();
  terminalKeys_.restore();
  std::fflush(stdout);
  if (videoReady_) SDL_Quit();
}

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options) {
  return std::make_unique<SdlPlatform>(options);
}

}  // namespace xmas
