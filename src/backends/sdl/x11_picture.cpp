#include "backends/sdl/x11_picture.h"

#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <utility>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#endif

namespace xmas {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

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

// Shared memory reaches only a server on this machine: a remote one refuses the segment, which
// shows only as an error; it is caught here, around the one request that may fail so.
bool attachRefused = false;
int noteAttachError(Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

}  // namespace

struct X11Picture::Link {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;
};

std::unique_ptr<X11Picture> X11Picture::of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (!XShmQueryExtension(display) ||
      !XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
      !takesCardPixels(display, attributes))
    return nullptr;
  auto link = std::make_unique<Link>();
  link->display = display;
  link->window = info.info.x11.window;
  link->visual = attributes.visual;
  link->depth = attributes.depth;
  link->gc = XCreateGC(display, link->window, 0, nullptr);
  if (link->gc == nullptr) return nullptr;
  std::unique_ptr<X11Picture> picture(new X11Picture(std::move(link)));
  if (!picture->resize({attributes.width, attributes.height})) return nullptr;
  return picture;
}

X11Picture::X11Picture(std::unique_ptr<Link> link) : link_(std::move(link)) {}

X11Picture::~X11Picture() {
  release();
  XFreeGC(link_->display, link_->gc);
}

void X11Picture::release() {
  Link& l = *link_;
  if (l.attached) {
    waitForServer();
    XShmDetach(l.display, &l.segment);
    l.attached = false;
  }
  if (l.image != nullptr) {
    l.image->data = nullptr;  // the segment is ours to let go, not Xlib's to free
    XDestroyImage(l.image);
    l.image = nullptr;
  }
  if (l.segment.shmaddr != nullptr) shmdt(l.segment.shmaddr);
  l.segment = {};
  pixels_ = nullptr;
  size_ = {};
  sentSinceWait_ = false;
}

bool X11Picture::resize(PixelSize size) {
  if (size == size_ && pixels_ != nullptr) return true;
  release();
  if (size.width <= 0 || size.height <= 0) return false;
  Link& l = *link_;
  l.image = XShmCreateImage(l.display, l.visual, static_cast<unsigned>(l.depth), ZPixmap, nullptr,
                            &l.segment, static_cast<unsigned>(size.width),
                            static_cast<unsigned>(size.height));
  if (l.image == nullptr || l.image->bytes_per_line != size.width * 4) {
    release();
    return false;
  }
  const size_t bytes =
      static_cast<size_t>(l.image->bytes_per_line) * static_cast<size_t>(size.height);
  l.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (l.segment.shmid < 0) {
    release();
    return false;
  }
  void* at = shmat(l.segment.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(l.segment.shmid, IPC_RMID, nullptr);
    release();
    return false;
  }
  l.segment.shmaddr = l.image->data = static_cast<char*>(at);
  l.segment.readOnly = False;
  attachRefused = false;
  XErrorHandler before = XSetErrorHandler(noteAttachError);
  const bool sent = XShmAttach(l.display, &l.segment) != 0;
  XSync(l.display, False);
  XSetErrorHandler(before);
  // Gone as soon as both sides let go, whatever becomes of the card.
  shmctl(l.segment.shmid, IPC_RMID, nullptr);
  if (!sent || attachRefused) {
    release();
    return false;
  }
  l.attached = true;
  pixels_ = reinterpret_cast<uint32_t*>(at);
  size_ = size;
  bandWidth_ = std::max(
      64, (size.width + static_cast<int>(bandTop_.size()) - 1) / static_cast<int>(bandTop_.size()));
  bandTop_.fill(size.height);  // the first piece starts a lap
  return true;
}

uint32_t* X11Picture::wholePicture() {
  waitForServer();
  return pixels_;
}

void X11Picture::sendWhole() {
  XShmPutImage(link_->display, link_->window, link_->gc, link_->image, 0, 0, 0, 0,
               static_cast<unsigned>(size_.width), static_cast<unsigned>(size_.height), False);
  lastSent_ = NextRequest(link_->display) - 1;
  sentSinceWait_ = true;
  bandTop_.fill(size_.height);  // every row is the server's until it has read them
  flush();
}

uint32_t* X11Picture::placePiece(PixelRect rect) {
  const size_t first = static_cast<size_t>(rect.x / bandWidth_);
  const size_t last = static_cast<size_t>((rect.x + rect.width - 1) / bandWidth_);
  int top = *std::max_element(bandTop_.begin() + first, bandTop_.begin() + last + 1);
  if (top + rect.height > size_.height) {
    // Round to rows sent before: they are free once the server has read them.
    waitForServer();
    bandTop_.fill(0);
    top = 0;
  }
  std::fill(bandTop_.begin() + first, bandTop_.begin() + last + 1, top + rect.height);
  placedRow_ = top;
  return pixels_ + static_cast<size_t>(top) * static_cast<size_t>(size_.width);
}

void X11Picture::sendPiece(PixelRect rect) {
  XShmPutImage(link_->display, link_->window, link_->gc, link_->image, rect.x, placedRow_, rect.x,
               rect.y, static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
               False);
  lastSent_ = NextRequest(link_->display) - 1;
  sentSinceWait_ = true;
}

void X11Picture::flush() {
  XFlush(link_->display);
}

void X11Picture::waitForServer() {
  if (!sentSinceWait_) return;
  // Any reply or event since tells how far the server has read; otherwise one round trip.
  if (XLastKnownRequestProcessed(link_->display) < lastSent_) XSync(link_->display, False);
  sentSinceWait_ = false;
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
  return false;
}
uint32_t* X11Picture::wholePicture() {
  return nullptr;
}
void X11Picture::sendWhole() {}
uint32_t* X11Picture::placePiece(PixelRect) {
  return nullptr;
}
void X11Picture::sendPiece(PixelRect) {}
void X11Picture::flush() {}
void X11Picture::waitForServer() {}

#endif

}  // namespace xmas
