#include "display/primitives.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/errors.h"

namespace xmas {

namespace {

constexpr int32_t LAST_X = PAGE_WIDTH - 1;
constexpr int32_t LAST_Y = PAGE_HEIGHT - 1;

bool onPage(int32_t x, int32_t y) {
  return x >= 0 && x <= LAST_X && y >= 0 && y <= LAST_Y;
}

void requireCardMode(const Surface& surface) {
  if (!surface.inCardMode()) raise(ErrorCode::IllegalFunctionCall);
}

// The colour of drawLine, drawBox and fillBox, where -1 stands for the foreground colour.
uint8_t lineColour(const Surface& surface, int16_t colour) {
  return colour == -1 ? surface.foregroundColor : clampColor(colour);
}

uint8_t pixelMask(int32_t x) {
  return static_cast<uint8_t>(0x80u >> (x & 7));
}

size_t byteIndex(int32_t x, int32_t y) {
  return static_cast<size_t>(y * PLANE_STRIDE + x / 8);
}

// x and y must be on the page.
void plot(Page& page, int32_t x, int32_t y, uint8_t colour) {
  const size_t at = byteIndex(x, y);
  const uint8_t mask = pixelMask(x);
  for (int p = 0; p < PLANE_COUNT; ++p) {
    // Branch-free: the pixel's bit cleared, then set from the colour's bit for this plane.
    uint8_t& byte = page.planes[p][at];
    const auto set = static_cast<uint8_t>(-((colour >> p) & 1));
    byte = static_cast<uint8_t>((byte & ~mask) | (mask & set));
  }
  page.markWritten(y, x / 8);
}

uint8_t pixelAt(const Page& page, int32_t x, int32_t y) {
  const size_t at = byteIndex(x, y);
  const uint8_t mask = pixelMask(x);
  uint8_t colour = 0;
  for (int p = 0; p < PLANE_COUNT; ++p) {
    if ((page.planes[p][at] & mask) != 0) colour = static_cast<uint8_t>(colour | (1u << p));
  }
  return colour;
}

// Pixels left .. right of row y, all on the page: whole bytes inside, the end bytes masked.
void fillSpan(Page& page, int32_t left, int32_t right, int32_t y, uint8_t colour) {
  const int32_t firstByte = left / 8;
  const int32_t lastByte = right / 8;
  const auto firstMask = static_cast<uint8_t>(0xFFu >> (left & 7));
  const auto lastMask = static_cast<uint8_t>(0xFFu << (7 - (right & 7)));
  for (int p = 0; p < PLANE_COUNT; ++p) {
    uint8_t* row = page.planes[p].data() + y * PLANE_STRIDE;
    const uint8_t bits = ((colour >> p) & 1) != 0 ? 0xFF : 0x00;
    auto put = [&](int32_t k, uint8_t mask) {
      row[k] = static_cast<uint8_t>((row[k] & ~mask) | (bits & mask));
    };
    if (firstByte == lastByte) {
      put(firstByte, static_cast<uint8_t>(firstMask & lastMask));
      continue;
    }
    put(firstByte, firstMask);
    std::fill(row + firstByte + 1, row + lastByte, bits);
    put(lastByte, lastMask);
  }
  page.markWritten(y, firstByte, lastByte);
}

struct WidePoint {
  int32_t x;
  int32_t y;
};

int outcode(WidePoint p) {
  int code = 0;
  if (p.x < 0) code |= 1;
  if (p.x > LAST_X) code |= 2;
  if (p.y < 0) code |= 4;
  if (p.y > LAST_Y) code |= 8;
  return code;
}

// numerator / denominator to the nearest integer, halves away from zero. The products of
// 16-bit differences need more than 32 bits, so the clipping never overflows.
int64_t roundedQuotient(int64_t numerator, int64_t denominator) {
  const bool negative = (numerator < 0) != (denominator < 0);
  const int64_t n = numerator < 0 ? -numerator : numerator;
  const int64_t d = denominator < 0 ? -denominator : denominator;
  const int64_t q = (2 * n + d) / (2 * d);
  return negative ? -q : q;
}

// Moves a onto the page edge named by the first set bit of its outcode.
void moveOntoEdge(WidePoint& a, WidePoint b, int code) {
  if ((code & 3) != 0) {
    const int32_t e = (code & 1) != 0 ? 0 : LAST_X;
    a.y += static_cast<int32_t>(roundedQuotient(int64_t{b.y - a.y} * (e - a.x), b.x - a.x));
    a.x = e;
  } else {
    const int32_t e = (code & 4) != 0 ? 0 : LAST_Y;
    a.x += static_cast<int32_t>(roundedQuotient(int64_t{b.x - a.x} * (e - a.y), b.y - a.y));
    a.y = e;
  }
}

// Cuts a..b to the page. False when no part of it is on the page. Afterwards a is the end the
// last clipping step moved (or the first point when nothing was cut).
bool clipToPage(WidePoint& a, WidePoint& b) {
  for (;;) {
    const int codeA = outcode(a);
    const int codeB = outcode(b);
    if (codeA == 0 && codeB == 0) return true;
    if ((codeA & codeB) != 0) return false;
    if (codeA == 0) {
      std::swap(a, b);
      moveOntoEdge(a, b, codeB);
    } else {
      moveOntoEdge(a, b, codeA);
    }
  }
}

bool nextStyleBit(Surface& surface) {
  const uint16_t style = surface.lineStyle;
  surface.lineStyle = static_cast<uint16_t>((style << 1) | (style >> 15));
  return (style & 0x8000) != 0;
}

// Both ends on the page, s left of e or level with it.
void rasterise(Surface& surface, WidePoint s, WidePoint e) {
  Page& page = surface.active();
  const uint8_t colour = surface.drawColor;
  const int32_t dx = e.x - s.x;
  const int32_t dy = e.y - s.y;
  if (dy == 0 && surface.lineStyle == 0xFFFF) {  // a solid level line is one span
    fillSpan(page, s.x, e.x, s.y, colour);
    return;
  }
  const int32_t stepY = dy < 0 ? -1 : 1;
  const int32_t adx = dx;
  const int32_t ady = std::abs(dy);
  const bool xMajor = adx > ady;
  const int32_t major = std::max(adx, ady);
  const int32_t minor = std::min(adx, ady);
  // The minor axis steps once the true line is a quarter of a pixel past the current one.
  int32_t error = 4 * minor - major;
  int32_t x = s.x;
  int32_t y = s.y;
  for (int32_t k = 0; k <= major; ++k) {
    if (nextStyleBit(surface)) plot(page, x, y, colour);
    const bool minorStep = error >= 0;
    error += minorStep ? 4 * (minor - major) : 4 * minor;
    if (xMajor) {
      ++x;
      if (minorStep) y += stepY;
    } else {
      y += stepY;
      if (minorStep) ++x;
    }
  }
}

void placeFromTo(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  placeCurrentPoint(surface, Point{x1, y1});
  placeCurrentPoint(surface, Point{x2, y2});
}

// The flood fill works on 64 pixels at a time: a row is ten words, pixel 64w + i in bit 63 - i
// of word w, which is the planes' own bit order read as big-endian words. The marks of the
// pixels already painted stay apart from the page (a fill colour that differs from the border
// must not be taken up again); they live in one buffer per thread, and only the rows a fill
// reached are cleared afterwards, so that a fill costs in proportion to what it fills.
constexpr int32_t WORD_PIXELS = 64;
constexpr int32_t ROW_WORDS = PAGE_WIDTH / WORD_PIXELS;
static_assert(ROW_WORDS * WORD_PIXELS == PAGE_WIDTH && ROW_WORDS * 8 <= PLANE_STRIDE);

uint64_t pixelBit(int32_t x) {
  return uint64_t{1} << (WORD_PIXELS - 1 - (x % WORD_PIXELS));
}

// Calls each(w, mask) for the words w that hold pixels of left..right, left to right, with the
// mask of those pixels: only the end words need one of their own.
template <typename Each>
void forSpanWords(int32_t left, int32_t right, Each each) {
  const int32_t first = left / WORD_PIXELS;
  const int32_t last = right / WORD_PIXELS;
  const uint64_t firstMask = ~uint64_t{0} >> (left % WORD_PIXELS);
  const uint64_t lastMask = ~uint64_t{0} << (WORD_PIXELS - 1 - right % WORD_PIXELS);
  if (first == last) {
    each(first, firstMask & lastMask);
    return;
  }
  each(first, firstMask);
  for (int32_t w = first + 1; w < last; ++w) each(w, ~uint64_t{0});
  each(last, lastMask);
}

class PageWords {
 public:
  PageWords(Page& page, uint8_t border) : page_(page), marks_(marks()) {
    for (int p = 0; p < PLANE_COUNT; ++p)
      flip_[p] = ((border >> p) & 1) != 0 ? uint64_t{0} : ~uint64_t{0};
  }
  PageWords(const PageWords&) = delete;
  PageWords& operator=(const PageWords&) = delete;
  ~PageWords() {
    if (top_ > bottom_) return;
    std::fill(marks_.rowRead.begin() + top_, marks_.rowRead.begin() + bottom_ + 1, 0);
  }

  Page& page() { return page_; }

  // The pixels of row y that are neither the border colour nor painted, word by word. The
  // border pixels are read from the page once, when the fill first comes to the row; painting
  // clears the painted pixels from the row's bits (a pixel painted in the border colour
  // included).
  using RowBits = std::array<uint64_t, ROW_WORDS>;
  const RowBits& openRow(int32_t y) {
    if (marks_.rowRead[static_cast<size_t>(y)] == 0) readRow(y);
    return marks_.open[static_cast<size_t>(y)];
  }

  // The first and the last pixel of the open run through x.
  static std::pair<int32_t, int32_t> runThrough(const RowBits& open, int32_t x) {
    const int32_t home = x / WORD_PIXELS;
    const int32_t within = x % WORD_PIXELS;
    // Pixel x moved to bit 0: the run leftwards counts as trailing ones.
    int32_t w = home;
    int run = std::countr_one(open[static_cast<size_t>(w)] >> (WORD_PIXELS - 1 - within));
    int32_t left = x - run + 1;
    while (run == WORD_PIXELS || (left == w * WORD_PIXELS && w > 0)) {
      if (w == 0) break;
      --w;
      run = std::countr_one(open[static_cast<size_t>(w)]);
      left = (w + 1) * WORD_PIXELS - run;
    }
    w = home;
    run = std::countl_one(open[static_cast<size_t>(w)] << within);
    int32_t right = x + run - 1;
    while (right == (w + 1) * WORD_PIXELS - 1 && w < ROW_WORDS - 1) {
      ++w;
      run = std::countl_one(open[static_cast<size_t>(w)]);
      right = w * WORD_PIXELS + run - 1;
    }
    return {left, right};
  }

  void markPainted(int32_t left, int32_t right, int32_t y) {
    RowBits& open = marks_.open[static_cast<size_t>(y)];
    forSpanWords(left, right,
                 [&open](int32_t w, uint64_t mask) { open[static_cast<size_t>(w)] &= ~mask; });
  }

  // Calls found(x) for the first pixel of every open run of the row within left..right, left to
  // right; a run that starts before left is found at left.
  template <typename Found>
  static void forEachRunStart(const RowBits& open, int32_t left, int32_t right, Found found) {
    uint64_t carry = 0;  // the pixel before this word's first was open
    forSpanWords(left, right, [&](int32_t w, uint64_t mask) {
      const uint64_t bits = open[static_cast<size_t>(w)] & mask;
      uint64_t starts = bits & ~((bits >> 1) | (carry << (WORD_PIXELS - 1)));
      carry = bits & 1;
      while (starts != 0) {
        const int lead = std::countl_zero(starts);
        found(w * WORD_PIXELS + lead);
        starts &= ~(uint64_t{1} << (WORD_PIXELS - 1 - lead));
      }
    });
  }

 private:
  struct Marks {
    std::vector<RowBits> open = std::vector<RowBits>(PAGE_HEIGHT);
    std::vector<uint8_t> rowRead = std::vector<uint8_t>(PAGE_HEIGHT, 0);
  };
  static Marks& marks() {
    thread_local Marks kept;
    return kept;
  }

  void readRow(int32_t y) {
    const uint8_t* planes[PLANE_COUNT];
    for (int p = 0; p < PLANE_COUNT; ++p) planes[p] = page_.planes[p].data() + y * PLANE_STRIDE;
    RowBits& out = marks_.open[static_cast<size_t>(y)];
    for (size_t w = 0; w < out.size(); ++w) {
      uint64_t same = ~uint64_t{0};
      for (int p = 0; p < PLANE_COUNT; ++p) {
        uint64_t bits = 0;
        std::memcpy(&bits, planes[p] + w * sizeof bits, sizeof bits);
        if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
        same &= bits ^ flip_[p];
      }
      out[w] = ~same;
    }
    marks_.rowRead[static_cast<size_t>(y)] = 1;
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }

  Page& page_;
  Marks& marks_;
  uint64_t flip_[PLANE_COUNT] = {};  // a plane's bits turned so that the border's read as 1
  int32_t top_ = PAGE_HEIGHT;
  int32_t bottom_ = -1;
};

}  // namespace

int16_t getPixel(const Surface& surface, int16_t x, int16_t y) {
  requireCardMode(surface);
  if (!onPage(x, y)) return -1;
  return pixelAt(surface.active(), x, y);
}

void drawSegment(Surface& surface, Point a, Point b) {
  requireCardMode(surface);
  WidePoint s{a.x, a.y};
  WidePoint e{b.x, b.y};
  if (!clipToPage(s, e)) return;
  if (s.x > e.x) std::swap(s, e);
  rasterise(surface, s, e);
}

void drawLine(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
              uint16_t style) {
  requireCardMode(surface);
  placeFromTo(surface, x1, y1, x2, y2);
  surface.drawColor = lineColour(surface, colour);
  surface.lineStyle = style;
  drawSegment(surface, Point{x1, y1}, Point{x2, y2});
  surface.lineStyle = 0xFFFF;
}

void drawBox(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
             uint16_t style) {
  requireCardMode(surface);
  placeFromTo(surface, x1, y1, x2, y2);
  surface.drawColor = lineColour(surface, colour);
  surface.lineStyle = style;
  // Bottom, top, right, left: the style runs on from one edge to the next.
  drawSegment(surface, Point{x1, y2}, Point{x2, y2});
  drawSegment(surface, Point{x1, y1}, Point{x2, y1});
  drawSegment(surface, Point{x2, y1}, Point{x2, y2});
  drawSegment(surface, Point{x1, y1}, Point{x1, y2});
  surface.lineStyle = 0xFFFF;
}

void fillBox(Surface& surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  requireCardMode(surface);
  placeFromTo(surface, x1, y1, x2, y2);
  surface.drawColor = lineColour(surface, colour);
  surface.lineStyle = 0xFFFF;
  int32_t left = std::min(x1, x2);
  int32_t right = std::max(x1, x2);
  int32_t top = std::min(y1, y2);
  int32_t bottom = std::max(y1, y2);
  if (right < 0 || left > LAST_X || bottom < 0 || top > LAST_Y) return;
  left = std::max(left, int32_t{0});
  right = std::min(right, LAST_X);
  top = std::max(top, int32_t{0});
  bottom = std::min(bottom, LAST_Y);
  Page& page = surface.active();
  for (int32_t y = top; y <= bottom; ++y) fillSpan(page, left, right, y, surface.drawColor);
}

void floodFill(Surface& surface, Point start, uint8_t colour, uint8_t border) {
  requireCardMode(surface);
  if (!onPage(start.x, start.y)) return;
  colour = std::min(colour, uint8_t{15});
  border = std::min(border, uint8_t{15});
  PageWords page(surface.active(), border);
  // A seed remembers the span it was found from: that span is painted, so the seed's own span
  // need not look back at that part of the row it came from.
  struct Seed {
    int32_t x, y;
    int32_t fromY, fromLeft, fromRight;
  };
  std::vector<Seed> seeds{Seed{start.x, start.y, -1, 0, -1}};
  while (!seeds.empty()) {
    const Seed seed = seeds.back();
    seeds.pop_back();
    const PageWords::RowBits& row = page.openRow(seed.y);
    if ((row[static_cast<size_t>(seed.x / WORD_PIXELS)] & pixelBit(seed.x)) == 0) continue;
    const std::pair<int32_t, int32_t> span = PageWords::runThrough(row, seed.x);
    const int32_t left = span.first;
    const int32_t right = span.second;
    fillSpan(page.page(), left, right, seed.y, colour);
    page.markPainted(left, right, seed.y);
    for (const int32_t y : {seed.y - 1, seed.y + 1}) {
      if (y < 0 || y > LAST_Y) continue;
      const auto found = [&](int32_t x) { seeds.push_back(Seed{x, y, seed.y, left, right}); };
      const PageWords::RowBits& next = page.openRow(y);
      if (y != seed.fromY) {
        PageWords::forEachRunStart(next, left, right, found);
        continue;
      }
      if (left < seed.fromLeft) PageWords::forEachRunStart(next, left, seed.fromLeft - 1, found);
      if (right > seed.fromRight)
        PageWords::forEachRunStart(next, seed.fromRight + 1, right, found);
    }
  }
}

}  // namespace xmas
