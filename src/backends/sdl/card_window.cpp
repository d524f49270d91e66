#include "backends/sdl/card_window.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backends/sdl/window_icon.h"
#include "common/errors.h"

namespace xmas {

namespace {

// The window system answered but gives no window: a device this machine lacks, not a fault of
// the card's or of how it was run.
[[noreturn]] void failSdl(const char* what) {
  throw MissingSupport(std::string(what) + ": " + SDL_GetError());
}

std::chrono::steady_clock::duration framePeriodOf(SDL_Window* window) {
  SDL_DisplayMode mode{};
  int hz = 60;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::microseconds(1000000 / hz));
}

// OpenGL drawn by the CPU: slower than drawing the picture ourselves, and with threads of its
// own. Asked while the renderer's context is current.
bool isSoftwareRasteriser(const SDL_RendererInfo& info) {
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const auto* name = reinterpret_cast<const char*>(getString(GL_RENDERER_NAME));
  if (!name) return false;
  const std::string_view n(name);
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (n.find(soft) != std::string_view::npos) return true;
  return false;
}

bool hasGpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  return std::string_view(info.name) != "software" && !isSoftwareRasteriser(info);
}

PixelSize startingSize() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {SHOWN_WIDTH, SHOWN_HEIGHT};
  return chooseWindowSize(usable.w, usable.h);
}

// Page pixels a block may carry beyond the changed ones. Each block is a request to X of its
// own, or a rectangle for SDL to send on, so joining saves requests; but every pixel more is
// scaled and, on X, fills the ring, which then comes round sooner: 64 cost more than 16.
constexpr int BLOCK_SLACK = 16;
// How many blocks ahead of the one scaled the page's memory is asked for: a block takes about
// as long to scale and send as its memory takes to come.
constexpr size_t BLOCKS_AHEAD = 4;

bool isXrgb32(Uint32 format) {
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

CardWindow::CardWindow(bool fullscreen) {
  everything_.all();
  const PixelSize size = startingSize();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, flags);
  if (!window_) failSdl("cannot open the window");
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<unsigned char*>(WINDOW_ICON_RGBA), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
          WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, icon);  // SDL keeps its own copy
    SDL_FreeSurface(icon);
  }
  SDL_SetWindowMinimumSize(window_, SHOWN_WIDTH, SHOWN_HEIGHT);
  // No vsync: presenting must never block the card's loops; the frame gate paces it instead.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ && !hasGpu(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_) {
    createGpuTextures();
  } else {
    x11_ = X11Picture::of(window_);
    // The window's own surface in memory, not a texture of yet another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!x11_ && !SDL_GetWindowSurface(window_)) failSdl("cannot draw in the window");
  }
  framePeriod_ = framePeriodOf(window_);
  SDL_StartTextInput();
}

void CardWindow::createGpuTextures() {
  page_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                            PAGE_WIDTH, PAGE_HEIGHT);
  if (!page_) failSdl("cannot make the page texture");
  SDL_SetTextureScaleMode(page_, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(page_, SDL_BLENDMODE_NONE);
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
}

CardWindow::~CardWindow() {
  x11_.reset();
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (page_) SDL_DestroyTexture(page_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void CardWindow::show(const DisplayView& view) {
  // The first picture goes up at the next look; later changes of page or palette are found
  // by the change finder within a frame.
  if (!view_.palette) nextPresent_ = {};
  view_ = view;
}

void CardWindow::redrawSoon() {
  redraw_ = true;
  nextPresent_ = {};
}

void CardWindow::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  owed_ = false;
  if (!hidden) redrawSoon();
}

bool CardWindow::keepMinimumSize() {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0)
    return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w >= SHOWN_WIDTH && h >= SHOWN_HEIGHT) return false;
  SDL_SetWindowSize(window_, std::max(w, SHOWN_WIDTH), std::max(h, SHOWN_HEIGHT));
  return true;
}

int64_t CardWindow::owedLookMicroseconds() const {
  if (!owed_ || hidden_) return INT64_MAX;
  return std::chrono::duration_cast<std::chrono::microseconds>(nextPresent_.time_since_epoch())
      .count();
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

void CardWindow::presentIfDue() {
  if (!view_.palette || hidden_) return;
  const auto now = std::chrono::steady_clock::now();
  // Held back by the frame gate: a wake-up is owed only when there is something to show.
  if (now < nextPresent_) {
    owed_ = redraw_ || changes_.pending(view_);
    return;
  }
  owed_ = false;
  if (changes_.take(view_, redraw_).empty()) return;
  nextPresent_ = now + framePeriod_;
  if (renderer_) {
    drawOnGpu();
  } else if (x11_) {
    drawOnX();
  } else {
    drawOnCpu();
  }
  redraw_ = false;
}

template <typename Use>
void CardWindow::forEachBlock(Use use) {
  changes_.changes().blocks(BLOCK_SLACK, blocks_);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (i + BLOCKS_AHEAD < blocks_.size())
      SharpScaler::prefetchBlock(changes_.argb(), blocks_[i + BLOCKS_AHEAD]);
    use(blocks_[i]);
  }
}

void CardWindow::drawOnCpu() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (!surface) return;
  const PixelRect picture = letterbox(surface->w, surface->h);
  const bool whole = redraw_ || surface != drawnSurface_ ||
                     !(scaler_.size() == PixelSize{picture.width, picture.height});
  if (whole && (picture.width != surface->w || picture.height != surface->h))
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  scaler_.resize({picture.width, picture.height});
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* origin = static_cast<uint8_t*>(surface->pixels) + picture.y * surface->pitch +
                 picture.x * surface->format->BytesPerPixel;
  updated_.clear();
  if (!isXrgb32(surface->format->format)) {
    scaled_.resize(static_cast<size_t>(picture.width) * picture.height);
    const std::vector<PixelRect> bands =
        scaler_.scaleChanged(changes_.argb(), whole ? everything_ : changes_.changes(),
                             scaled_.data(), picture.width * 4);
    SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_ARGB8888, scaled_.data(),
                      picture.width * 4, surface->format->format, origin, surface->pitch);
    for (const PixelRect& b : bands)
      updated_.push_back({picture.x + b.x, picture.y + b.y, b.width, b.height});
  } else if (whole) {
    scaler_.scale(changes_.argb(), reinterpret_cast<uint32_t*>(origin), surface->pitch);
  } else {
    // Only the changed pixels' blocks, each scaled straight into its place.
    forEachBlock([&](const PixelRect& block) {
      const PixelRect r = scaler_.blockReach(block);
      if (r.width <= 0) return;
      scaler_.scaleBlock(changes_.argb(), block, r,
                         reinterpret_cast<uint32_t*>(origin + r.y * surface->pitch + r.x * 4),
                         surface->pitch);
      updated_.push_back({picture.x + r.x, picture.y + r.y, r.width, r.height});
    });
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  drawnSurface_ = surface;
  if (whole) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (!updated_.empty())
    SDL_UpdateWindowSurfaceRects(window_, updated_.data(), static_cast<int>(updated_.size()));
}

void CardWindow::drawOnX() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const bool fresh = !(x11_->size() == PixelSize{w, h});
  if (!x11_->resize({w, h})) {  // no shared memory for this size: SDL's surface instead
    x11_.reset();
    drawOnCpu();
    return;
  }
  const PixelRect picture = letterbox(w, h);
  const bool whole =
      redraw_ || fresh || !(scaler_.size() == PixelSize{picture.width, picture.height});
  scaler_.resize({picture.width, picture.height});
  if (whole) {
    uint32_t* pixels = x11_->wholePicture();
    if (picture.width != w || picture.height != h)
      std::fill_n(pixels, static_cast<size_t>(w) * static_cast<size_t>(h), 0u);  // black
    scaler_.scaleChanged(
        changes_.argb(), everything_,
        pixels + static_cast<size_t>(picture.y) * static_cast<size_t>(w) + picture.x,
        x11_->pitch());
    x11_->sendWhole();
    return;
  }
  // A block wider or taller than the ring's pieces goes in parts, each well inside them.
  const PixelSize largest = X11Picture::largestPiece();
  const int columns = std::max(1, (largest.width - 8) * PAGE_WIDTH / picture.width);
  const int rows = std::max(1, (largest.height - 8) * PAGE_HEIGHT / picture.height);
  forEachBlock([&](const PixelRect& block) {
    for (int y = block.y; y < block.y + block.height; y += rows)
      for (int x = block.x; x < block.x + block.width; x += columns)
        sendPiece({x, y, std::min(columns, block.x + block.width - x),
                   std::min(rows, block.y + block.height - y)},
                  picture);
  });
  x11_->flush();
}

void CardWindow::sendPiece(PixelRect block, const PixelRect& picture) {
  const PixelRect r = scaler_.blockReach(block);
  if (r.width <= 0) return;
  const PixelRect inWindow{picture.x + r.x, picture.y + r.y, r.width, r.height};
  scaler_.scaleBlock(changes_.argb(), block, r, x11_->placePiece(inWindow),
                     X11Picture::piecePitch(inWindow));
  x11_->sendPiece(inWindow);
}

void CardWindow::ensurePrescaleTarget(PixelSize factors) {
  const PixelSize size{PAGE_WIDTH * factors.width, PAGE_HEIGHT * factors.height};
  if (prescaled_ && prescaledSize_ == size) return;
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 size.width, size.height);
  prescaledSize_ = size;
  if (!prescaled_) return;
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(prescaled_, SDL_BLENDMODE_NONE);
}

void CardWindow::drawOnGpu() {
  SDL_UpdateTexture(page_, nullptr, changes_.argb(), PAGE_WIDTH * 4);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PixelRect picture = letterbox(w, h);
  const SDL_Rect to{picture.x, picture.y, picture.width, picture.height};
  SDL_Texture* source = page_;
  if (targetsSupported_) {
    ensurePrescaleTarget(prescaleFactors(picture));
    if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, page_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = prescaled_;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Without a prescale target the page goes straight to the picture, linearly: soft, but
  // never with rows of uneven height.
  if (source == page_) SDL_SetTextureScaleMode(page_, SDL_ScaleModeLinear);
  SDL_RenderCopy(renderer_, source, nullptr, &to);
  if (source == page_) SDL_SetTextureScaleMode(page_, SDL_ScaleModeNearest);
  SDL_RenderPresent(renderer_);
}

}  // namespace xmas
