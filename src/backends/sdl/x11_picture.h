#pragma once
// The window's picture on X, handed over through shared memory the card manages itself.
//
// SDL's window surface is the whole picture in shared memory, and SDL waits for the server
// after every present: the snow's few thousand scattered rows then cost a page-table miss
// each, and the wait a second wake-up per pass. Here the changed pieces of a pass are packed
// together, each right after the one before in a shared ring of memory, its rows as wide as
// it is, so that a pass writes one stream of memory as the processor prefetches it; each is
// sent on to its place in the window, and nothing is waited for: only when the ring comes
// round to memory the server may still be reading does the card wait for it, about twice a
// second. A whole picture goes through an image of the window's size.
//
// Only for a window on X on this machine's server with the MIT-SHM extension and a 32-bit xRGB
// visual in the card's byte order; otherwise none is made and SDL's surface stays.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "present/window_geometry.h"

namespace xmas {

class X11Picture {
 public:
  // Nothing when the window is not on X or the server cannot take the picture this way.
  static std::unique_ptr<X11Picture> of(SDL_Window* window);
  ~X11Picture();
  X11Picture(const X11Picture&) = delete;
  X11Picture& operator=(const X11Picture&) = delete;

  // A picture of the window's size; false when it could not be made (and then none is).
  bool resize(PixelSize size);
  PixelSize size() const { return size_; }
  int pitch() const { return size_.width * 4; }

  // The whole window: its pixels to fill (`size()`, `pitch()` bytes a row), then sendWhole().
  uint32_t* wholePicture();
  void sendWhole();

  // The largest piece placePiece() takes.
  static PixelSize largestPiece();
  // One piece of a pass, `rect` in window pixels: where its top left pixel is to be drawn, the
  // next rows piecePitch(rect) bytes below; then sendPiece(rect) once it is drawn.
  uint32_t* placePiece(PixelRect rect);
  static int piecePitch(PixelRect rect) { return rect.width * 4; }
  void sendPiece(PixelRect rect);
  // Sends what the pieces asked, without waiting for the server.
  void flush();

 private:
  struct Link;
  struct SharedImage;
  explicit X11Picture(std::unique_ptr<Link> link);
  // An image of `size` in a new segment shared with the server; false when it cannot be.
  static bool attach(Link& link, SharedImage& shared, PixelSize size);
  static void detachImage(void* display, SharedImage& shared);
  void release();
  // Waits until the server has read every piece sent so far, unless it is known to have.
  void waitForServer();
  // The pieces asked since, as requests in Xlib's buffer.
  void requestPieces();

  std::unique_ptr<Link> link_;
  PixelSize size_{};
  uint32_t* pixels_ = nullptr;  // the whole picture's
  uint32_t* ring_ = nullptr;
  size_t ringFree_ = 0;  // the ring's first free pixel
  size_t placed_ = 0;    // where the last piece placed starts in the ring, in pixels
  // A piece to send: where it starts in the ring, where it goes in the window.
  struct Piece {
    size_t from;
    PixelRect to;
  };
  std::vector<Piece> pieces_;   // asked for and not yet in Xlib's buffer
  unsigned long lastSent_ = 0;  // the request that sent the latest piece
  bool sentSinceWait_ = false;
};

}  // namespace xmas
