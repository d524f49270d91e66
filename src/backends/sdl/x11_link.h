#pragma once
// What the window needs from X beneath SDL, where SDL gives no answer of its own:
//   - faults: Xlib's default handlers print a report and exit(1) when the window is destroyed
//     under the card or the connection to the display is lost, so that no output is completed.
//     Here a destroyed window is a close request, and a lost display ends the card at once
//     with status 0 once the outputs are completed.
//   - the pointer's place on the screen: SDL's motion events are in window coordinates, and
//     its window position may lag the window manager's moves, so a window that moves or
//     changes size under a resting pointer looks like motion; the server's answer does not.
// Without the X driver every function answers "nothing known".

#include <SDL.h>

#include <functional>
#include <optional>

#include "present/window_geometry.h"

namespace xmas {

// The X window behind an SDL window; 0 when it is not an X window.
unsigned long x11WindowOf(SDL_Window* window);

// Installs the fault handlers, once SDL's video runs on X. `lastWords` runs when the display is
// lost, before the process ends with status 0: it completes the outputs.
void watchX11Faults(std::function<void()> lastWords);
// The window whose errors mean it is gone (0: none).
void watchX11Window(unsigned long window);
// An X error named the watched window: it was destroyed under the card.
bool x11WindowLost();

// Before SDL destroys a window that X already destroyed: SDL hides a shown window first and
// waits for the server's word that it is unmapped, which a window gone never sends. The word
// is put into Xlib's queue of events beforehand, for SDL to find.
void x11AnswerForLostWindow(SDL_Window* window);

// Where the system pointer is on the screen now, asked of the server; nothing when the window
// is not an X window.
std::optional<WindowPoint> x11PointerOnScreen(SDL_Window* window);

// The connection to the display behind an X window, for waiting on it without SDL's own
// wait, which asks the server again at every turn: nothing when the window is not on X.
struct X11Connection {
  void* display = nullptr;  // Xlib's Display
  int descriptor = -1;      // readable when the server has said something
};
std::optional<X11Connection> x11ConnectionOf(SDL_Window* window);
// True when events already read wait in Xlib's queue, which the descriptor does not show. Asks
// nothing of the server.
bool x11EventsQueued(const X11Connection& connection);
// Sends the requests Xlib still holds, before a wait (Xlib also reads what has come).
void x11Flush(const X11Connection& connection);

// True when the message says `window` was destroyed.
bool x11WindowDestroyed(const SDL_SysWMmsg* message, unsigned long window);

}  // namespace xmas
