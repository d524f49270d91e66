#pragma once
// The window that shows the card's visual page: through the palette into a streaming texture,
// a whole-factor nearest-neighbour prescale into a target texture, then linear filtering onto
// the 4:3 picture, letterboxed. It presents at most once a display frame, and only when the
// planes or the palette differ from what was last presented.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/window_geometry.h"

namespace xmas {

constexpr const char* WINDOW_TITLE = "Merry Christmas";

class CardWindow {
 public:
  // Opens the window; std::runtime_error with SDL's reason when it cannot.
  explicit CardWindow(bool fullscreen);
  ~CardWindow();
  CardWindow(const CardWindow&) = delete;
  CardWindow& operator=(const CardWindow&) = delete;

  void show(const DisplayView& view);
  // Presents when a change is waiting and a frame has passed since the last look.
  void presentIfDue();
  // Resized, exposed: the next presentIfDue draws again.
  void redrawSoon() { redraw_ = true; }
  void toggleFullscreen();

  uint32_t id() const { return SDL_GetWindowID(window_); }
  SDL_Window* window() const { return window_; }
  // The page's rectangle in window coordinates (where mouse events are).
  PixelRect pictureInWindow() const;

 private:
  bool pageChanged() const;
  void snapshot();
  void present();
  void ensurePrescaleTarget(PixelSize size);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* page_ = nullptr;       // 640 x 350, streaming
  SDL_Texture* prescaled_ = nullptr;  // 640a x 350b, render target (null: none supported)
  PixelSize prescaledSize_{};
  bool targetsSupported_ = false;

  DisplayView view_{};
  // What was last presented: the four planes' used bytes and the palette.
  std::vector<uint8_t> shown_;
  std::vector<uint32_t> argb_;
  bool redraw_ = true;
  std::chrono::steady_clock::duration framePeriod_;
  std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace xmas
