#pragma once
// The window's picture on X as an image the card owns, sent to the window a rectangle at a time.
//
// SDL's window surface on X is shared memory in small pages, handed over with a wait for the
// server after every present: the snow's few thousand scattered pixels then cost a page-table
// miss each, and a second wake-up per pass. This picture lives in private memory in huge pages
// where the system grants them, and only the changed rectangles are written down the
// connection, with nothing waited for.
//
// Only for a window on X with a 32-bit xRGB visual in the card's byte order; otherwise none is
// made and SDL's surface stays.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "present/window_geometry.h"

namespace xmas {

class X11Picture {
 public:
  // Nothing when the window is not on X or its pixels are not laid out as the card's.
  static std::unique_ptr<X11Picture> of(SDL_Window* window);
  ~X11Picture();
  X11Picture(const X11Picture&) = delete;
  X11Picture& operator=(const X11Picture&) = delete;

  // A picture of the window's size. True when it had to be made anew: its pixels are black.
  bool resize(PixelSize size);
  PixelSize size() const { return size_; }
  uint32_t* pixels() { return pixels_; }
  int pitch() const { return size_.width * 4; }
  // The rectangles (window pixels) written down the connection and flushed; no reply is
  // awaited.
  void send(const PixelRect* rectangles, size_t count);

 private:
  struct Link;
  explicit X11Picture(std::unique_ptr<Link> link);
  void release();

  std::unique_ptr<Link> link_;
  PixelSize size_{};
  uint32_t* pixels_ = nullptr;
  size_t mapped_ = 0;  // bytes mapped at pixels_
};

}  // namespace xmas
