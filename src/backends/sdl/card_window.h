#pragma once
// The window that shows the card's visual page, letterboxed at 4:3 and sharp: a whole-factor
// nearest-neighbour prescale, then linear filtering to the picture's size.
//
// With a graphics processor SDL's textures do both steps (a streaming texture of the page, a
// render target of 640a x 350b, a linear copy to the picture). Without one (no accelerated
// renderer, or OpenGL on a software rasteriser such as llvmpipe under Xvfb) SharpScaler makes
// the same picture in one pass straight into the window's surface: SDL's software filtering
// and blits cost several times as much. On X the CPU draws into a picture of its own instead
// (X11Picture) and sends only the pieces that changed.
//
// It presents at most once a display frame, and only when the card has drawn something new
// (the change finder) or the palette changed since it last presented.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "backends/sdl/x11_picture.h"
#include "platform/platform.h"
#include "present/change_finder.h"
#include "present/sharp_scaler.h"
#include "present/window_geometry.h"

namespace xmas {

constexpr const char* WINDOW_TITLE = "Merry Christmas";

class CardWindow {
 public:
  // Opens the window; MissingSupport with SDL's reason when it cannot.
  explicit CardWindow(bool fullscreen);
  ~CardWindow();
  CardWindow(const CardWindow&) = delete;
  CardWindow& operator=(const CardWindow&) = delete;

  void show(const DisplayView& view);
  // Presents when the page differs from what was presented, or a redraw was asked for, and a
  // frame has passed since the last present. A change within the frame is owed for later.
  void presentIfDue();
  // When (steady clock, in microseconds) a present held back by the frame gate is due; the
  // largest value when none is.
  int64_t owedLookMicroseconds() const;
  // Resized, exposed, shown again: drawn whole at the next look, at once.
  void redrawSoon();
  // Minimised or unmapped: nothing is converted, scaled or presented until shown again.
  void setHidden(bool hidden);
  bool hidden() const { return hidden_; }
  // A window made smaller than 640 x 480 (SDL's minimum is only a hint to a window manager,
  // and there may be none) is given that size again. True when it was.
  bool keepMinimumSize();
  void toggleFullscreen();

  SDL_Window* window() const { return window_; }
  // The page's rectangle in window coordinates (where mouse events are).
  PixelRect pictureInWindow() const;

 private:
  void createGpuTextures();
  void drawOnGpu();
  void drawOnCpu();
  void drawOnX();
  void sendPiece(PixelRect block, const PixelRect& picture);  // a block of the page
  // The changes as blocks, each handed to `use` in turn while the page's memory of the blocks
  // a few ahead is asked for.
  template <typename Use>
  void forEachBlock(Use use);
  void ensurePrescaleTarget(PixelSize factors);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // null: the CPU draws into the window's surface
  SDL_Texture* page_ = nullptr;       // 640 x 350, streaming
  SDL_Texture* prescaled_ = nullptr;  // 640a x 350b, render target (null: none supported)
  PixelSize prescaledSize_{};
  bool targetsSupported_ = false;
  SharpScaler scaler_;
  std::vector<uint32_t> scaled_;           // the CPU's picture, when the surface is not 32-bit RGB
  SDL_Surface* drawnSurface_ = nullptr;    // a new surface is drawn whole
  std::unique_ptr<X11Picture> x11_;        // the CPU's picture on X, instead of the surface
  std::vector<PixelRect> blocks_;          // the changes in page pixels, for one present
  ChangeFinder changes_{RunUnit::Pixels};  // what the card drew since the last present
  PageChanges everything_;
  std::vector<SDL_Rect> updated_;

  DisplayView view_{};
  bool redraw_ = true;
  bool hidden_ = false;
  bool owed_ = false;  // a look was held back by the frame gate
  std::chrono::steady_clock::duration framePeriod_;
  std::chrono::steady_clock::time_point nextPresent_{};
};

}  // namespace xmas
