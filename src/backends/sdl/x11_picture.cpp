#include "backends/sdl/x11_picture.h"

#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <utility>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shmproto.h>
// Xlib's internals define these as macros, which would hide the standard library's.
#undef min
#undef max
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

// The ring's size, as an image of this shape (the widest and tallest piece it takes): enough
// that it comes round only every several passes of snow.
constexpr int RING_WIDTH = 512;
constexpr int RING_ROWS = 1024;

}  // namespace

struct X11Picture::SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;
};

struct X11Picture::Link {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  int shmOpcode = 0;  // the extension's requests' major code
  SharedImage whole;
  SharedImage ring;
};

std::unique_ptr<X11Picture> X11Picture::of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  int shmOpcode = 0, firstEvent = 0, firstError = 0;
  if (!XShmQueryExtension(display) ||
      !XQueryExtension(display, "MIT-SHM", &shmOpcode, &firstEvent, &firstError) ||
      !XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
      !takesCardPixels(display, attributes))
    return nullptr;
  auto link = std::make_unique<Link>();
  link->display = display;
  link->window = info.info.x11.window;
  link->visual = attributes.visual;
  link->depth = attributes.depth;
  link->shmOpcode = shmOpcode;
  link->gc = XCreateGC(display, link->window, 0, nullptr);
  if (link->gc == nullptr) return nullptr;
  std::unique_ptr<X11Picture> picture(new X11Picture(std::move(link)));
  Link& l = *picture->link_;
  if (!attach(l, l.ring, {RING_WIDTH, RING_ROWS}) ||
      !picture->resize({attributes.width, attributes.height}))
    return nullptr;
  picture->ring_ = reinterpret_cast<uint32_t*>(l.ring.image->data);
  return picture;
}

X11Picture::X11Picture(std::unique_ptr<Link> link) : link_(std::move(link)) {}

X11Picture::~X11Picture() {
  release();
  detachImage(link_->display, link_->ring);
  XFreeGC(link_->display, link_->gc);
}

bool X11Picture::attach(Link& l, SharedImage& shared, PixelSize size) {
  shared.image = XShmCreateImage(l.display, l.visual, static_cast<unsigned>(l.depth), ZPixmap,
                                 nullptr, &shared.segment, static_cast<unsigned>(size.width),
                                 static_cast<unsigned>(size.height));
  if (shared.image == nullptr || shared.image->bytes_per_line != size.width * 4) {
    detachImage(l.display, shared);
    return false;
  }
  const size_t bytes =
      static_cast<size_t>(shared.image->bytes_per_line) * static_cast<size_t>(size.height);
  shared.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shared.segment.shmid < 0) {
    detachImage(l.display, shared);
    return false;
  }
  void* at = shmat(shared.segment.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(shared.segment.shmid, IPC_RMID, nullptr);
    detachImage(l.display, shared);
    return false;
  }
  shared.segment.shmaddr = shared.image->data = static_cast<char*>(at);
  shared.segment.readOnly = False;
  attachRefused = false;
  XErrorHandler before = XSetErrorHandler(noteAttachError);
  const bool sent = XShmAttach(l.display, &shared.segment) != 0;
  XSync(l.display, False);
  XSetErrorHandler(before);
  // Gone as soon as both sides let go, whatever becomes of the card.
  shmctl(shared.segment.shmid, IPC_RMID, nullptr);
  shared.attached = sent && !attachRefused;
  if (!shared.attached) {
    detachImage(l.display, shared);
    return false;
  }
  return true;
}

void X11Picture::detachImage(void* display, SharedImage& shared) {
  auto* d = static_cast<Display*>(display);
  if (shared.attached) XShmDetach(d, &shared.segment);
  shared.attached = false;
  if (shared.image != nullptr) {
    shared.image->data = nullptr;  // the segment is ours to let go, not Xlib's to free
    XDestroyImage(shared.image);
    shared.image = nullptr;
  }
  if (shared.segment.shmaddr != nullptr) shmdt(shared.segment.shmaddr);
  shared.segment = {};
}

void X11Picture::release() {
  waitForServer();
  detachImage(link_->display, link_->whole);
  pixels_ = nullptr;
  size_ = {};
}

bool X11Picture::resize(PixelSize size) {
  if (size == size_ && pixels_ != nullptr) return true;
  release();
  if (size.width <= 0 || size.height <= 0 || !attach(*link_, link_->whole, size)) return false;
  pixels_ = reinterpret_cast<uint32_t*>(link_->whole.image->data);
  size_ = size;
  return true;
}

uint32_t* X11Picture::wholePicture() {
  waitForServer();  // the server may still be reading the last whole picture
  return pixels_;
}

void X11Picture::sendWhole() {
  XShmPutImage(link_->display, link_->window, link_->gc, link_->whole.image, 0, 0, 0, 0,
               static_cast<unsigned>(size_.width), static_cast<unsigned>(size_.height), False);
  lastSent_ = NextRequest(link_->display) - 1;
  sentSinceWait_ = true;
  flush();
}

PixelSize X11Picture::largestPiece() {
  return {RING_WIDTH, RING_ROWS};
}

uint32_t* X11Picture::placePiece(PixelRect rect) {
  const size_t pixels = static_cast<size_t>(std::min(rect.width, RING_WIDTH)) *
                        static_cast<size_t>(std::min(rect.height, RING_ROWS));
  if (ringFree_ + pixels > size_t{RING_WIDTH} * RING_ROWS) {
    // Round to memory sent before: free once the server has read it.
    waitForServer();
    ringFree_ = 0;
  }
  placed_ = ringFree_;
  ringFree_ += pixels;
  return ring_ + placed_;
}

void X11Picture::sendPiece(PixelRect rect) {
  pieces_.push_back(
      {placed_,
       {rect.x, rect.y, std::min(rect.width, RING_WIDTH), std::min(rect.height, RING_ROWS)}});
}

// The requests XShmPutImage would make, but all of a pass's under one hold of the display's
// lock instead of one each: a pass sends a couple of hundred.
void X11Picture::requestPieces() {
  if (pieces_.empty()) return;
  Display* dpy = link_->display;  // the name Xlib's request macros use
  const SharedImage& ring = link_->ring;
  LockDisplay(dpy);
  FlushGC(dpy, link_->gc);
  for (const Piece& p : pieces_) {
    xShmPutImageReq* req = nullptr;
    GetReq(ShmPutImage, req);
    req->reqType = static_cast<CARD8>(link_->shmOpcode);
    req->shmReqType = X_ShmPutImage;
    req->drawable = link_->window;
    req->gc = link_->gc->gid;
    // The piece is an image of its own size, where it starts in the segment.
    req->totalWidth = req->srcWidth = static_cast<CARD16>(p.to.width);
    req->totalHeight = req->srcHeight = static_cast<CARD16>(p.to.height);
    req->srcX = req->srcY = 0;
    req->dstX = static_cast<INT16>(p.to.x);
    req->dstY = static_cast<INT16>(p.to.y);
    req->depth = static_cast<CARD8>(ring.image->depth);
    req->format = ZPixmap;
    req->sendEvent = False;
    req->shmseg = ring.segment.shmseg;
    req->offset = static_cast<CARD32>(p.from * sizeof(uint32_t));
  }
  lastSent_ = NextRequest(dpy) - 1;
  UnlockDisplay(dpy);
  SyncHandle();
  pieces_.clear();
  sentSinceWait_ = true;
}

void X11Picture::flush() {
  requestPieces();
  XFlush(link_->display);
}

void X11Picture::waitForServer() {
  requestPieces();  // the ring's rows they name are not to be drawn over before they are read
  if (!sentSinceWait_) return;
  // Any reply or event since tells how far the server has read; otherwise one round trip.
  if (XLastKnownRequestProcessed(link_->display) < lastSent_) XSync(link_->display, False);
  sentSinceWait_ = false;
}

#else

struct X11Picture::Link {};
struct X11Picture::SharedImage {};
std::unique_ptr<X11Picture> X11Picture::of(SDL_Window*) {
  return nullptr;
}
X11Picture::X11Picture(std::unique_ptr<Link> link) : link_(std::move(link)) {}
X11Picture::~X11Picture() = default;
void X11Picture::release() {}
bool X11Picture::attach(Link&, SharedImage&, PixelSize) {
  return false;
}
void X11Picture::detachImage(void*, SharedImage&) {}
bool X11Picture::resize(PixelSize) {
  return false;
}
PixelSize X11Picture::largestPiece() {
  return {};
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
