#include "backends/sdl/sdl_platform.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backends/sdl/card_window.h"
#include "backends/sdl/key_translation.h"
#include "backends/sdl/terminal_keys.h"
#include "backends/sdl/tick_source.h"
#include "backends/sdl/wake_signal.h"
#include "backends/sdl/x11_link.h"
#include "io/card_trace.h"
#include "io/input_file.h"
#include "io/stop_signals.h"
#include "machine/key_queue.h"
#include "machine/pointer_driver.h"
#include "present/terminal_text.h"

namespace xmas {

namespace {

// With no display SDL still starts its video, on a driver that no user can see or point in.
bool isWindowSystem(const char* driver) {
  if (!driver) return false;
  const std::string_view name(driver);
  return name != "offscreen" && name != "dummy";
}

// ALSA reports every device it tries and fails to open on stderr, eight lines and more before
// the card's own one-line notice. SDL loads the library when it opens the sound; loaded first
// here, it is told to keep its reports to itself, and SDL finds it loaded.
extern "C" void ignoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Report = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Report);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
    set(ignoreAlsaReport);
}

// Without a Wayland compositor, asking for one only prints the library's complaints; choose
// the X driver, or none at all, unless the user chose a driver.
bool initialiseVideo() {
  silenceAlsa();
  // The card's own handlers end it on SIGINT and SIGTERM; SDL's would turn them into a quit
  // event that a card busy loading never reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // What a sound server shows for the stream.
  SDL_SetHint(SDL_HINT_APP_NAME, "xmascard");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Christmas carols");
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("DISPLAY") != nullptr ? "x11" : "offscreen");
  return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

// Why no window can open, for the one line said before the card's own no-pointer screen.
std::string noWindowSystemReason(bool videoReady) {
  if (!videoReady) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || std::getenv("SDL_VIDEODRIVER") != nullptr) return SDL_GetError();
    return std::string("cannot reach the X display \"") + display + "\" (" + SDL_GetError() + ")";
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return std::string("the ") + SDL_GetCurrentVideoDriver() + " video driver shows nothing";
}

// An idle without a deadline still looks at the stop signals this often.
constexpr int64_t LONGEST_SLEEP_US = 100000;
// Minimised or unmapped, the snow's passes gather this long and then run back to back: the
// card wakes twice a second for them instead of 30 times. The tick's call, a stop signal and
// the display's events (shown again, closed, a key) still end the sleep at once.
constexpr int64_t HIDDEN_PASS_SLACK_US = 500000;
constexpr int64_t TERMINAL_SLEEP_US = 10000;
// SDL's pump also does work of its own on a clock (keeping the screen saver off every 30 s):
// however quiet the display, it runs this often.
constexpr int64_t LONGEST_WITHOUT_PUMP_US = 1000000;
// Between waits (which watch the connection themselves) the card looks at it at most this
// often: a long stretch of work, such as the picture's load, still answers the window promptly.
constexpr int64_t CONNECTION_LOOK_US = 4000;

class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(const SdlOptions& options);
  ~SdlPlatform() override {
    try {
      finishRun(0);
    } catch (const std::exception&) {
      // finishRun reports its own failures when called by the card
    }
  }

  void showCard(const DisplayView& view) override;
  void showText(const TextCells& cells, int cursorRow, int cursorColumn) override;
  void mouseService(MouseRegisters& registers) override;
  std::string readKey() override;
  TimeOfDay timeOfDay() override;
  int64_t steadyMicroseconds() override;
  void pumpEvents() override;
  void idle() override { sleepUntil(steadyMicroseconds() + LONGEST_SLEEP_US); }
  void idleUntil(int64_t dueMicroseconds) override { sleepUntil(dueMicroseconds); }
  int64_t passSlackMicroseconds() override;
  void wakeCardFlow() override;
  bool closeRequested() override { return closeRequested_; }
  bool canWaitForKey() override { return window_ != nullptr || TerminalKeys::available(); }
  void takeTick(TickHandler handler, void* context) override { ticks_.take(handler, context); }
  void releaseTick() override { ticks_.release(); }
  void holdTick() override { ticks_.hold(); }
  void letTickRun() override { ticks_.letRun(); }
  void setToneDivisor(uint16_t divisor) override { ticks_.setDivisor(divisor); }
  void connectSpeaker(bool connected) override { ticks_.connect(connected); }
  void finishRun(int status) override;
  void cardEvent(CardEvent event, int value) override;
  // A FIFO or a stalled pipe keeps the window answering while the picture waits for bytes.
  std::unique_ptr<InputBytes> openInputFile(const std::string& path, InputWait wait) override {
    return openDescriptorInput(path, [wait = std::move(wait)] {
      if (wait) wait();
      exitOnStopSignal();
    });
  }

 private:
  void sleepUntil(int64_t dueMicroseconds);
  int64_t longestSleepMicroseconds();
  void waitOnX(int64_t microseconds);
  bool eventsMayWait();
  void handle(const SDL_Event& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void takeMotion();
  std::optional<WindowPoint> pointerOnScreen(WindowPoint inWindow) const;
  void openWindow();
  void closeWindow();
  void keepCursorOnDriver();
  void warpCursorToDriver();
  void applyCursor();

  SdlOptions options_;
  bool videoReady_ = false;
  bool windowSystem_ = false;
  std::unique_ptr<CardWindow> window_;

  PointerDriver pointer_;
  // Real motion moves the system pointer on the screen; a window that moves or changes size
  // under a resting pointer only moves it in window coordinates. So a motion event counts
  // when the pointer's place on the screen (the window's position plus the event's point; the
  // library's own global position is a cache that lags) is not where it was last seen.
  bool pointerInside_ = false;
  bool motionWaiting_ = false;
  WindowPoint motionAt_{};
  WindowPoint screenPointer_{INT32_MIN, INT32_MIN};
  bool windowLost_ = false;  // destroyed under the card
  bool x11FaultsWatched_ = false;

  KeyQueue keys_;
  bool closeRequested_ = false;
  TickSource ticks_;
  Uint32 wakeEvent_ = 0;  // an event type of our own, pushed by the tick
  std::atomic<bool> wakePending_{false};
  // On X the card flow waits on the display's connection and on this, not in SDL's wait.
  std::optional<X11Connection> x11_;
  WakeSignal wake_;
  std::atomic<bool> wakesOnX_{false};
  int64_t lastPumpMicroseconds_ = 0;
  int64_t lastLookMicroseconds_ = 0;  // at the connection, by a wait or a poll
  bool pumpNow_ = true;
  TerminalScreen terminal_;
  TerminalKeys terminalKeys_;
  int64_t startMicroseconds_ = 0;
  CardTraceFile trace_;
  bool ended_ = false;
};

SdlPlatform::SdlPlatform(const SdlOptions& options)
    : options_(options),
      videoReady_(initialiseVideo()),
      windowSystem_(videoReady_ && isWindowSystem(SDL_GetCurrentVideoDriver())),
      pointer_(windowSystem_),
      ticks_(options.mute),
      terminal_(standardOutputStyle()),
      startMicroseconds_(steadyMicroseconds()),
      trace_(options.tracePath) {
  if (!windowSystem_)
    std::fprintf(stderr, "xmascard: no window system: %s\n",
                 noWindowSystemReason(videoReady_).c_str());
  if (videoReady_) wakeEvent_ = SDL_RegisterEvents(1);
  // A stop signal taken by another thread (the sound's) still ends the card flow's wait.
  wakeOnStopSignal(wake_.descriptor());
  if (windowSystem_ && std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    // A lost display ends the card as a close would, with its trace in place.
    watchX11Faults([this] {
      try {
        trace_.commit();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "xmascard: %s\n", e.what());
      }
      terminalKeys_.restore();
    });
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    x11FaultsWatched_ = true;
  }
}

void SdlPlatform::showCard(const DisplayView& view) {
  if (!window_) openWindow();
  window_->show(view);
}

void SdlPlatform::openWindow() {
  window_ = std::make_unique<CardWindow>(options_.fullscreen);
  watchX11Window(x11WindowOf(window_->window()));
  x11_ = x11ConnectionOf(window_->window());
  wakesOnX_ = x11_.has_value() && wake_.descriptor() >= 0;
  pumpNow_ = true;
  windowLost_ = false;
  terminal_.forget();
  applyCursor();
}

// Errors about the window while it goes still mean that it is gone.
void SdlPlatform::closeWindow() {
  if (window_ && (windowLost_ || x11WindowLost())) x11AnswerForLostWindow(window_->window());
  wakesOnX_ = false;
  x11_.reset();
  window_.reset();
  watchX11Window(0);
}

void SdlPlatform::showText(const TextCells& cells, int cursorRow, int) {
  closeWindow();
  const std::string text = terminal_.update(cells, cursorRow);
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Without a window system nobody answers: the registers come back as they went in, so a reset
// reads 0.
void SdlPlatform::mouseService(MouseRegisters& r) {
  const uint16_t function = r.ax;
  pointer_.service(r);
  if (!windowSystem_) return;
  if (function <= 2) applyCursor();
  // The system pointer is the user's: it is moved only while it is over the card's window.
  if (function == 4 && pointerInside_) warpCursorToDriver();
}

void SdlPlatform::warpCursorToDriver() {
  if (!window_) return;
  const WindowPoint p = driverToWindow(window_->pictureInWindow(), pointer_.x(), pointer_.y());
  SDL_WarpMouseInWindow(window_->window(), p.x, p.y);
  // The warp's own motion event finds the pointer where it was put, and does not count.
  if (const auto screen = pointerOnScreen(p)) screenPointer_ = *screen;
}

// The pointer's place on the screen: the server's answer on X; elsewhere the window's position
// plus the point in it.
std::optional<WindowPoint> SdlPlatform::pointerOnScreen(WindowPoint inWindow) const {
  if (const auto asked = x11PointerOnScreen(window_->window())) return asked;
  WindowPoint screen;
  SDL_GetWindowPosition(window_->window(), &screen.x, &screen.y);
  screen.x += inWindow.x;
  screen.y += inWindow.y;
  return screen;
}

// After a change of geometry the driver keeps its place; the system cursor goes there too,
// when it is over the window at all.
void SdlPlatform::keepCursorOnDriver() {
  if (!window_ || !pointerInside_) return;
  warpCursorToDriver();
  motionWaiting_ = false;
}

void SdlPlatform::applyCursor() {
  if (videoReady_) SDL_ShowCursor(pointer_.showCount() == 0 ? SDL_ENABLE : SDL_DISABLE);
}

std::string SdlPlatform::readKey() {
  if (!keys_.empty()) return keys_.take();
  // In the text mode the keys come from the terminal.
  if (!window_) return terminalKeys_.readKey();
  return "";
}

TimeOfDay SdlPlatform::timeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto second = floor<seconds>(now);
  const time_t t = system_clock::to_time_t(second);
  tm local{};
  localtime_r(&t, &local);
  const auto hundredths = duration_cast<milliseconds>(now - second).count() / 10;
  return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
          // A leap second shows as the 59th.
          static_cast<uint8_t>(std::min(local.tm_sec, 59)), static_cast<uint8_t>(hundredths)};
}

int64_t SdlPlatform::steadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SdlPlatform::pumpEvents() {
  exitOnStopSignal();
  if (!videoReady_) return;
  if (eventsMayWait()) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }
  // Destroyed under the card: the card ends as after a close request.
  if (window_ && x11WindowLost()) windowLost_ = closeRequested_ = true;
  takeMotion();
  if (window_) window_->presentIfDue();
}

// Waits for the first of: the due time, an event, a look the window owes, the tick's call.
void SdlPlatform::sleepUntil(int64_t dueMicroseconds) {
  pumpEvents();
  if (!videoReady_) {
    const int64_t wait = std::clamp<int64_t>(dueMicroseconds - steadyMicroseconds(), 0, 1000);
    SDL_Delay(static_cast<Uint32>((wait + 999) / 1000));
    exitOnStopSignal();
    return;
  }
  const int64_t now = steadyMicroseconds();
  int64_t wake = std::min(dueMicroseconds, now + longestSleepMicroseconds());
  if (window_) wake = std::min(wake, window_->owedLookMicroseconds());
  if (wake <= now) return;
  if (x11_) {
    waitOnX(wake - now);
    return;
  }
  SDL_Event event;
  // Rounded up, so that the wait does not end just before what it waits for.
  if (SDL_WaitEventTimeout(&event, static_cast<int>((wake - now + 999) / 1000)) == 1) {
    handle(event);
    pumpEvents();
  } else {
    exitOnStopSignal();
  }
}

// In the text mode the keys come from the terminal, which no event announces. A hidden window
// on X sleeps through the passes' slack: everything that must end its wait wakes it.
int64_t SdlPlatform::longestSleepMicroseconds() {
  if (!window_) return TERMINAL_SLEEP_US;
  return std::max(LONGEST_SLEEP_US, passSlackMicroseconds());
}

// Nobody sees a minimised or unmapped window. Only a wait that the tick's call and a stop
// signal end at once (the one on the X connection) may let the passes gather.
int64_t SdlPlatform::passSlackMicroseconds() {
  return window_ && window_->hidden() && wakesOnX_ ? HIDDEN_PASS_SLACK_US : 0;
}

// SDL's pump reads the connection and asks the server again several times over each time it
// runs, and the card pumps at every step: on X it runs only when the connection has something
// to read, SDL's queue holds an event from another thread, or its own clock work is due.
bool SdlPlatform::eventsMayWait() {
  if (!x11_) return true;
  const int64_t now = steadyMicroseconds();
  bool news = pumpNow_ || now - lastPumpMicroseconds_ >= LONGEST_WITHOUT_PUMP_US ||
              SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || x11EventsQueued(*x11_);
  if (!news && now - lastLookMicroseconds_ >= CONNECTION_LOOK_US) {
    lastLookMicroseconds_ = now;
    pollfd connection{x11_->descriptor, POLLIN, 0};
    news = ::poll(&connection, 1, 0) > 0;
  }
  if (!news) return false;
  pumpNow_ = false;
  lastPumpMicroseconds_ = now;
  return true;
}

// The first of: the time, the server's word, the tick's wake-up, a stop signal (which ends the
// wait with EINTR).
void SdlPlatform::waitOnX(int64_t microseconds) {
  x11Flush(*x11_);
  if (x11EventsQueued(*x11_) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    pumpNow_ = true;
    pumpEvents();
    return;
  }
  pollfd waits[2] = {{x11_->descriptor, POLLIN, 0}, {wake_.descriptor(), POLLIN, 0}};
  const timespec span{static_cast<time_t>(microseconds / 1000000),
                      static_cast<long>(microseconds % 1000000) * 1000};
  ::ppoll(waits, wake_.descriptor() >= 0 ? 2 : 1, &span, nullptr);
  lastLookMicroseconds_ = steadyMicroseconds();
  if (waits[1].revents != 0) wake_.take();
  exitOnStopSignal();
  if (waits[0].revents != 0) {
    pumpNow_ = true;
    pumpEvents();
  }
}

void SdlPlatform::wakeCardFlow() {
  if (wakesOnX_) {
    wake_.raise();
    return;
  }
  if (wakeEvent_ == 0 || wakeEvent_ == static_cast<Uint32>(-1)) return;
  if (wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

void SdlPlatform::handle(const SDL_Event& e) {
  if (e.type == wakeEvent_) {
    wakePending_ = false;
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_SYSWMEVENT:
      if (window_ && x11WindowDestroyed(e.syswm.msg, x11WindowOf(window_->window())))
        windowLost_ = closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(e.window);
      break;
    case SDL_KEYDOWN: {
      KeyTranslation t = translateKeyDown(e.key.keysym.sym, e.key.keysym.mod);
      if (t.outcome == KeyOutcome::ToggleFullscreen && window_) {
        window_->toggleFullscreen();
        keepCursorOnDriver();
      }
      if (t.outcome == KeyOutcome::Key) keys_.push(std::move(t.key));
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& key : translateTextInput(e.text.text)) keys_.push(std::move(key));
      break;
    case SDL_MOUSEMOTION:
      if (pointerInside_) {
        motionWaiting_ = true;
        motionAt_ = {e.motion.x, e.motion.y};
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // The click is where the driver's pointer is: after a change of geometry the system
      // cursor was put there.
      if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
        pointer_.setButton(e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                           e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (!e.adevice.iscapture) ticks_.deviceRemoved(e.adevice.which);
      break;
    case SDL_AUDIODEVICEADDED:
      if (!e.adevice.iscapture) ticks_.deviceAdded();
      break;
    default:
      break;
  }
}

void SdlPlatform::handleWindowEvent(const SDL_WindowEvent& e) {
  if (!window_) {
    if (e.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
    return;
  }
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT_ENTER:  // its motion counts when the pointer comes from elsewhere
      pointerInside_ = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      pointerInside_ = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (window_->keepMinimumSize()) break;  // a resize to the minimum follows
      window_->redrawSoon();
      keepCursorOnDriver();
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      keepCursorOnDriver();
      break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      window_->setHidden(true);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
      window_->setHidden(false);
      window_->redrawSoon();
      break;
    default:
      break;
  }
}

// The last motion of a batch, if the pointer really moved on the screen. Otherwise the window
// moved under it, and the cursor goes back over the driver's position.
void SdlPlatform::takeMotion() {
  if (!motionWaiting_ || !window_) return;
  motionWaiting_ = false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_->window(), &width, &height);
  if (motionAt_.x < 0 || motionAt_.y < 0 || motionAt_.x >= width || motionAt_.y >= height)
    return;  // dragged outside
  const std::optional<WindowPoint> onScreen = pointerOnScreen(motionAt_);
  if (!onScreen) return;  // gone to another screen
  const WindowPoint screen = *onScreen;
  const PixelRect picture = window_->pictureInWindow();
  if (screen == screenPointer_) {
    if (windowToDriver(picture, motionAt_.x, motionAt_.y) !=
        DriverPoint{pointer_.x(), pointer_.y()})
      warpCursorToDriver();
    return;
  }
  screenPointer_ = screen;
  const DriverPoint p = windowToDriver(picture, motionAt_.x, motionAt_.y);
  pointer_.moveTo(p.x, p.y);
}

void SdlPlatform::cardEvent(CardEvent event, int value) {
  if (trace_.active()) trace_.add((steadyMicroseconds() - startMicroseconds_) / 1000, event, value);
}

void SdlPlatform::finishRun(int) {
  if (ended_) return;
  ended_ = true;
  wakeOnStopSignal(-1);
  ticks_.stop();
  closeWindow();
  terminalKeys_.restore();
  std::fflush(stdout);
  // On X, SDL_Quit puts Xlib's own error handler back and then reads what the server still
  // has to say, such as an error for a wake-up sent to the window just destroyed, or for the
  // requests made for a window destroyed under the card: that handler ends the process with
  // status 1 and no outputs. The process's end closes the connection without reading them.
  if (videoReady_ && !x11FaultsWatched_) SDL_Quit();
  trace_.commit();
}

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options) {
  return std::make_unique<SdlPlatform>(options);
}

}  // namespace xmas
