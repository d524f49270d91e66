#include "backends/sdl/x11_picture.h"

#include <SDL_syswm.h>
#include <sys/mman.h>

#include <new>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace xmas {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Transparent huge pages come in this size on x86-64; the picture is mapped in whole ones so
// that the system can back all of it with them.
constexpr size_t HUGE_PAGE = size_t{2} << 20;

// The card's pixels are 0xFFRRGGBB words in the processor's order, which this server must read
// as they are: 32 bits a pixel, the same byte order, red, green and blue where the card has them.
bool takesCardPixels(Display* display, const XWindowAttributes& window) {
  if (window.depth != 24 && window.depth != 32) return false;
  const Visual* v = window.visual;
  if (v == nullptr || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
    return false;
  const bool littleEndian = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  if (ImageByteOrder(display) != (littleEndian ? LSBFirst : MSBFirst)) return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (formats[i].depth == window.depth && formats[i].bits_per_pixel == 32);
  if (formats != nullptr) XFree(formats);
  return found;
}

}  // namespace

struct X11Picture::Link {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
};

std::unique_ptr<X11Picture> X11Picture::of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
      !takesCardPixels(display, attributes))
    return nullptr;
  auto link = std::make_unique<Link>();
  link->display = display;
  link->window = info.info.x11.window;
  link->visual = attributes.visual;
  link->depth = attributes.depth;
  link->gc = XCreateGC(display, link->window, 0, nullptr);
  if (link->gc == nullptr) return nullptr;
  return std::unique_ptr<X11Picture>(new X11Picture(std::move(link)));
}

X11Picture::X11Picture(std::unique_ptr<Link> link) : link_(std::move(link)) {}

X11Picture::~X11Picture() {
  release();
  XFreeGC(link_->display, link_->gc);
}

void X11Picture::release() {
  if (link_->image != nullptr) {
    link_->image->data = nullptr;  // the pixels are ours, not Xlib's to free
    XDestroyImage(link_->image);
    link_->image = nullptr;
  }
  if (pixels_ != nullptr) munmap(pixels_, mapped_);
  pixels_ = nullptr;
  mapped_ = 0;
  size_ = {};
}

bool X11Picture::resize(PixelSize size) {
  if (size == size_ && pixels_ != nullptr) return false;
  release();
  if (size.width <= 0 || size.height <= 0) return true;
  const size_t bytes =
      size_t{4} * static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
  // Mapped a huge page larger, so that the picture can start on a huge page's boundary.
  const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  void* mapped = mmap(nullptr, rounded + HUGE_PAGE, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(mapped);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + HUGE_PAGE - 1) /
                                             HUGE_PAGE * HUGE_PAGE);
  if (aligned != start) munmap(start, static_cast<size_t>(aligned - start));
  const size_t tail = static_cast<size_t>(start + rounded + HUGE_PAGE - (aligned + rounded));
  if (tail != 0) munmap(aligned + rounded, tail);
  // Only a hint: without huge pages the picture works the same, only slower.
  madvise(aligned, rounded, MADV_HUGEPAGE);
  pixels_ = reinterpret_cast<uint32_t*>(aligned);
  mapped_ = rounded;
  size_ = size;
  link_->image =
      XCreateImage(link_->display, link_->visual, static_cast<unsigned>(link_->depth), ZPixmap, 0,
                   reinterpret_cast<char*>(pixels_), static_cast<unsigned>(size.width),
                   static_cast<unsigned>(size.height), 32, pitch());
  if (link_->image == nullptr) {
    release();
    throw std::bad_alloc();
  }
  return true;
}

void X11Picture::send(const PixelRect* rectangles, size_t count) {
  if (link_->image == nullptr) return;
  for (size_t i = 0; i < count; ++i) {
    const PixelRect& r = rectangles[i];
    XPutImage(link_->display, link_->window, link_->gc, link_->image, r.x, r.y, r.x, r.y,
              static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
  }
  XFlush(link_->display);
}

#else

struct X11Picture::Link {};
std::unique_ptr<X11Picture> X11Picture::of(SDL_Window*) {
  return nullptr;
}
X11Picture::X11Picture(std::unique_ptr<Link> link) : link_(std::move(link)) {}
X11Picture::~X11Picture() = default;
void X11Picture::release() {}
bool X11Picture::resize(PixelSize) {
  return true;
}
void X11Picture::send(const PixelRect*, size_t) {}

#endif

}  // namespace xmas
