/*
 * Answers questions about the X11 window behind an SDL window and turns X faults into state the
 * card can act on. The queries each ask SDL for the native handles afresh and give 0, false or
 * nothing when the window is null or not on X11. Xlib's handlers take no context argument, so the
 * watched window, the lost flag and the last words live at namespace scope. Faults are caught only
 * after watchX11Faults, and a destroyed window is recognised only once watchX11Window has its id.
 */
#include "backends/sdl/x11_link.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace xmas {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowLost{false};
// Points at the function kept inside watchX11Faults; null until that has run.
std::function<void()>* lastWordsOnLostDisplay = nullptr;
bool reportedOtherError = false;

// Errors about the card's window come after it was destroyed; any other error is said once
// and passed over, as nothing the card asks of X is worth ending the card for.
int onXError(Display* display, XErrorEvent* error) {
  const unsigned long window = watchedWindow.load();
  // Only an error whose resource is the window itself counts: one naming a graphics context or
  // pixmap takes the path below, even if it arose while drawing to that window.
  if (window != 0 && error->resourceid == window) {
    windowLost = true;
    return 0;
  }
  if (!reportedOtherError) {
    reportedOtherError = true;
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "xmascard: X error passed over: %s (request %d.%d, resource 0x%lx)\n",
                 text, error->request_code, error->minor_code, error->resourceid);
  }
  return 0;
}

// Xlib ends the process when this returns, so it ends it itself, after the outputs.
int onXConnectionLost(Display*) {
  std::fputs("xmascard: the connection to the display was lost\n", stderr);
  // The second test is for an empty std::function, which would throw when called.
  if (lastWordsOnLostDisplay != nullptr && *lastWordsOnLostDisplay) (*lastWordsOnLostDisplay)();
  // _Exit runs no exit handlers and flushes no streams, so buffered output would be lost without
  // this.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

unsigned long x11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version before filling the struct and fails the call if it is not set.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return 0;
  return info.info.x11.window;
}

void watchX11Faults(std::function<void()> lastWords) {
  // Static, so the pointer stays valid after the return; a second call replaces the function in
  // place.
  static std::function<void()> kept;
  kept = std::move(lastWords);
  lastWordsOnLostDisplay = &kept;
  XSetErrorHandler(onXError);
  XSetIOErrorHandler(onXConnectionLost);
}

void watchX11Window(unsigned long window) {
  watchedWindow = window;
  // Watching 0 leaves the flag as it was, so a loss can still be read after the watch ends.
  if (window != 0) windowLost = false;
}

bool x11WindowLost() {
  return windowLost.load();
}

void x11AnswerForLostWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = info.info.x11.display;
  unmapped.xunmap.event = info.info.x11.window;
  unmapped.xunmap.window = info.info.x11.window;
  // Puts the event at the head of the queue.
  XPutBackEvent(info.info.x11.display, &unmapped);
}

std::optional<WindowPoint> x11PointerOnScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x,
                     &y, &buttons))
    return std::nullopt;  // on another screen
  return WindowPoint{rootX, rootY};
}

std::optional<X11Connection> x11ConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return X11Connection{info.info.x11.display, ConnectionNumber(info.info.x11.display)};
}

bool x11EventsQueued(const X11Connection& connection) {
  // QueuedAlready counts only what Xlib has read, without flushing or reading the connection.
  return XEventsQueued(static_cast<Display*>(connection.display), QueuedAlready) > 0;
}

void x11Flush(const X11Connection& connection) {
  XFlush(static_cast<Display*>(connection.display));
}

bool x11WindowDestroyed(const SDL_SysWMmsg* message, unsigned long window) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || window == 0) return false;
  const XEvent& e = message->msg.x11.event;
  return e.type == DestroyNotify && e.xdestroywindow.window == window;
}

#else

unsigned long x11WindowOf(SDL_Window*) {
  return 0;
}
void watchX11Faults(std::function<void()>) {}
void watchX11Window(unsigned long) {}
void x11AnswerForLostWindow(SDL_Window*) {}
bool x11WindowLost() {
  return false;
}
std::optional<WindowPoint> x11PointerOnScreen(SDL_Window*) {
  return std::nullopt;
}
std::optional<X11Connection> x11ConnectionOf(SDL_Window*) {
  return std::nullopt;
}
bool x11EventsQueued(const X11Connection&) {
  return false;
}
void x11Flush(const X11Connection&) {}
bool x11WindowDestroyed(const SDL_SysWMmsg*, unsigned long) {
  return false;
}

#endif

}  // namespace xmas
