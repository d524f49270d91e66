/*
 * Shows the card's bit planes in an SDL window and redraws only when needed. presentIfDue() drives
 * it: at most once per frame period it compares the planes and palette behind view_ with the copy
 * in shown_, and on a difference or a set redraw_ it takes a new copy and draws from that. show()
 * only stores where to look, so nothing appears until presentIfDue() runs. Drawing goes through
 * page_, then prescaled_ when render targets work, then into the letterboxed rectangle.
 */
#include "platform/sdl/card_window.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/page_pixels.h"

namespace xmas {

namespace {

constexpr size_t PALETTE_BYTES = 16;
// Layout of shown_: the planes one after another, then the palette. pageChanged(), snapshot() and
// present() all rely on this order.
constexpr size_t SNAPSHOT_BYTES = size_t{PLANE_COUNT} * PLANE_USED_BYTES + PALETTE_BYTES;

[[noreturn]] void failSdl(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

std::chrono::steady_clock::duration framePeriodOf(SDL_Window* window) {
  SDL_DisplayMode mode{};
  int hz = 60;
  // SDL reports a rate of 0 when it is unknown; the 60 Hz fallback then gives 1000000 / 60 = 16666
  // microseconds.
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::microseconds(1000000 / hz));
}

PixelSize startingSize() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {SHOWN_WIDTH, SHOWN_HEIGHT};
  return chooseWindowSize(usable.w, usable.h);
}

}  // namespace

// shown_ starts zeroed, so an all-zero page and palette would compare as unchanged; redraw_
// starting true gets the first picture drawn anyway.
CardWindow::CardWindow(bool fullscreen) : shown_(SNAPSHOT_BYTES), argb_(PAGE_WIDTH * PAGE_HEIGHT) {
  const PixelSize size = startingSize();
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, flags);
  if (!window_) failSdl("cannot open the window");
  SDL_SetWindowMinimumSize(window_, SHOWN_WIDTH, SHOWN_HEIGHT);
  // No vsync: presenting must never block the card's loops; the frame gate paces it instead.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) failSdl("cannot draw in the window");
  page_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                            PAGE_WIDTH, PAGE_HEIGHT);
  if (!page_) failSdl("cannot make the page texture");
  SDL_SetTextureScaleMode(page_, SDL_ScaleModeNearest);
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  framePeriod_ = framePeriodOf(window_);
  SDL_StartTextInput();
}

// Reverse order of creation: the textures belong to the renderer, and the renderer to the window.
CardWindow::~CardWindow() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (page_) SDL_DestroyTexture(page_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void CardWindow::show(const DisplayView& view) {
  // The first picture goes up at the next look; later changes of page or palette are found
  // by the comparison within a frame.
  if (!view_.palette) nextLook_ = {};
  // The view holds pointers, so the planes and palette must stay valid for as long as
  // presentIfDue() may read them.
  view_ = view;
}

PixelRect CardWindow::pictureInWindow() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return letterbox(w, h);
}

void CardWindow::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

bool CardWindow::pageChanged() const {
  const uint8_t* p = shown_.data();
  for (int plane = 0; plane < PLANE_COUNT; ++plane, p += PLANE_USED_BYTES)
    if (std::memcmp(p, view_.planes[plane], PLANE_USED_BYTES) != 0) return true;
  // The loop has left p just past the last plane, at the stored palette.
  return std::memcmp(p, view_.palette, PALETTE_BYTES) != 0;
}

void CardWindow::snapshot() {
  uint8_t* p = shown_.data();
  for (int plane = 0; plane < PLANE_COUNT; ++plane, p += PLANE_USED_BYTES)
    std::memcpy(p, view_.planes[plane], PLANE_USED_BYTES);
  std::memcpy(p, view_.palette, PALETTE_BYTES);
}

void CardWindow::presentIfDue() {
  if (!view_.palette) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return;
  // Set before the comparison, so an unchanged page also waits a full period for its next look.
  // Counting from now means missed frames are not caught up.
  nextLook_ = now + framePeriod_;
  if (!pageChanged() && !redraw_) return;
  snapshot();
  present();
  redraw_ = false;
}

void CardWindow::ensurePrescaleTarget(PixelSize factors) {
  const PixelSize size{PAGE_WIDTH * factors.width, PAGE_HEIGHT * factors.height};
  // The texture is kept until the factors change: 2 x 3 needs 1280 x 1050. After a failed creation
  // prescaled_ is null, so the next call tries again.
  if (prescaled_ && prescaledSize_ == size) return;
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 size.width, size.height);
  prescaledSize_ = size;
  if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
}

// Draws from the snapshot rather than the live planes, so the picture matches what the next
// pageChanged() compares against.
void CardWindow::present() {
  DisplayView snap;
  for (int plane = 0; plane < PLANE_COUNT; ++plane)
    snap.planes[plane] = shown_.data() + size_t{PLANE_USED_BYTES} * plane;
  snap.palette = shown_.data() + size_t{PLANE_COUNT} * PLANE_USED_BYTES;
  pageToArgb(snap, argb_.data());
  SDL_UpdateTexture(page_, nullptr, argb_.data(), PAGE_WIDTH * 4);

  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PixelRect picture = letterbox(w, h);
  const SDL_Rect to{picture.x, picture.y, picture.width, picture.height};

  SDL_Texture* source = page_;
  if (targetsSupported_) {
    ensurePrescaleTarget(prescaleFactors(picture));
    if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, page_, nullptr, nullptr);
      // Back to the window before clearing and the final copy, which would otherwise land in
      // prescaled_ itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      source = prescaled_;
    }
  }
  // Without a prescale target the page goes straight to the picture, linearly: soft, but
  // never with rows of uneven height.
  if (source == page_) SDL_SetTextureScaleMode(page_, SDL_ScaleModeLinear);
  // Black for the bars that the letterboxed picture leaves uncovered.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &to);
  SDL_RenderPresent(renderer_);
  // The next present() may get a prescale target, and its whole-factor copy needs nearest
  // filtering again.
  if (source == page_) SDL_SetTextureScaleMode(page_, SDL_ScaleModeNearest);
}

}  // namespace xmas
