/*
 * Checks copying rectangles of a four-plane page into word buffers and back. A block starts with
 * its width and height in pixels, followed by plane bits with each plane row padded to whole
 * bytes. The tests draw or scramble a page, capture part of it, often repaint or change page, then
 * put the block and compare pixels inside and around it. The failure tests expect error 9 for a
 * buffer too short and 5 for a bad place, action or mode.
 */
#include "display/image_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/primitives.h"
#include "display/surface.h"
#include "display_fixture.h"

namespace xmas::test_support {
namespace {

// Every pixel gets an index from a fixed little generator, so blocks have no regularity.
void scramble(Surface& s) {
  // The fixed seed gives the same page on every run, and the state carries on from plane to plane
  // so that the planes differ.
  uint32_t state = 12345;
  for (auto& plane : s.active().planes) {
    for (uint8_t& byte : plane) {
      state = state * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the byte comes from bits
      // 16 to 23.
      byte = static_cast<uint8_t>(state >> 16);
    }
  }
}

// Row by row from the active page, so pixel (x, y) is at y * PAGE_WIDTH + x; the comparisons below
// index it that way.
std::vector<int16_t> pixelsOf(const Surface& s) {
  std::vector<int16_t> pixels;
  for (int16_t y = 0; y < PAGE_HEIGHT; ++y) {
    for (int16_t x = 0; x < PAGE_WIDTH; ++x) pixels.push_back(getPixel(s, x, y));
  }
  return pixels;
}

// A block header for w x h with room for its rows, all zero.
std::vector<uint16_t> emptyBlock(uint16_t w, uint16_t h) {
  // Bytes round up to words, with one word to spare: 3 x 1 takes 8 bytes, so 5 words.
  std::vector<uint16_t> block(static_cast<size_t>(blockSizeBytes(w, h) + 1) / 2 + 1, 0);
  block[0] = w;
  block[1] = h;
  return block;
}

TEST(CaptureBlock, EightPixelsGiveOneBytePerPlaneInWordOrder) {
  auto s = cardSurface();
  const int16_t colours[8] = {1, 2, 4, 8, 15, 0, 3, 5};
  for (int16_t x = 0; x < 8; ++x) setPixel(*s, x, 0, colours[x]);
  setPixel(*s, 8, 0, 15);  // beside the block
  std::vector<uint16_t> buffer(4, 0xEEEE);
  captureBlock(*s, 0, 0, 7, 0, buffer);
  // Planes 0..3: 10001011, 01001010, 00101001, 00011000; byte 2i low in word i.
  EXPECT_EQ(buffer, (std::vector<uint16_t>{8, 1, 0x4A8B, 0x1829}));
  // Four bytes of header and one byte for each of the four planes.
  EXPECT_EQ(blockSizeBytes(8, 1), 8);
}

// Ten pixels take two bytes a plane, FF then C0, which read as the word 0xC0FF. Starting at column
// 3 also makes the capture shift bits across byte edges.
TEST(CaptureBlock, PadsTheLastByteOfAPlaneRowWithZeros) {
  auto s = cardSurface();
  fillBox(*s, 0, 10, 639, 10, 15);
  std::vector<uint16_t> buffer(6, 0xEEEE);
  captureBlock(*s, 3, 10, 12, 10, buffer);
  EXPECT_EQ(buffer, (std::vector<uint16_t>{10, 1, 0xC0FF, 0xC0FF, 0xC0FF, 0xC0FF}));
  std::vector<uint16_t> tooSmall(5, 0xEEEE);
  EXPECT_EQ(errorOf([&] { captureBlock(*s, 3, 10, 12, 10, tooSmall); }), 9);
  // Not even the header is written when the buffer is too short: the size check comes before any
  // store.
  EXPECT_EQ(tooSmall, std::vector<uint16_t>(5, 0xEEEE));
}

TEST(CaptureBlock, TheMenuBackgroundNeedsMoreThan8000Words) {
  auto s = cardSurface();
  std::vector<uint16_t> small(8000), enough(9001);
  EXPECT_EQ(errorOf([&] { captureBlock(*s, 220, 90, 430, 240, small); }), 9);
  captureBlock(*s, 220, 90, 430, 240, enough);
  EXPECT_EQ(enough[0], 211);
  EXPECT_EQ(enough[1], 151);
  // 211 pixels take 27 bytes a plane row: 4 + 27 * 4 * 151 = 16312 bytes, or 8156 words.
  EXPECT_EQ(blockSizeBytes(211, 151), 16312);
  EXPECT_EQ(blockSizeBytes(640, 70), 22404);
}

TEST(CaptureBlock, CornersInAnyOrderGiveTheSameBlock) {
  auto s = cardSurface();
  scramble(*s);
  std::vector<uint16_t> forward(9001), backward(9001);
  captureBlock(*s, 220, 90, 430, 240, forward);
  s->drawColor = 6;
  captureBlock(*s, 430, 240, 220, 90, backward);
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(s->currentPoint, (Point{220, 90}));
  EXPECT_EQ(s->drawColor, 6);
}

TEST(CaptureBlock, PixelsOffThePageReadAsZero) {
  auto s = cardSurface();
  fillBox(*s, 0, 0, 639, 349, 15);
  // The first square has only its upper left 10 x 10 on the page, the second only columns 13 to 19
  // of rows 7 to 19, the third nothing.
  for (auto [left, top] : {Pixel{630, 340}, {-13, -7}, {-32768, -32768}}) {
    const auto x = static_cast<int16_t>(left);
    const auto y = static_cast<int16_t>(top);
    std::vector<uint16_t> block(200);
    captureBlock(*s, x, y, static_cast<int16_t>(x + 19), static_cast<int16_t>(y + 19), block);
    // The block is put on page 1, so page 0 keeps its solid 15 for the next capture.
    setCardScreen(*s, 1, 0);
    clearScreen(*s);
    putBlock(*s, 0, 0, block, PUT_COPY);
    for (int16_t r = 0; r < 20; ++r) {
      for (int16_t i = 0; i < 20; ++i) {
        const bool onPage = x + i >= 0 && x + i < 640 && y + r >= 0 && y + r < 350;
        ASSERT_EQ(getPixel(*s, i, r), onPage ? 15 : 0)
            << left << "," << top << ": " << i << "," << r;
      }
    }
    setCardScreen(*s, 0, 0);
  }
}

TEST(PutBlock, PuttingACaptureBackWithCopyChangesNothingAndWithXorClearsIt) {
  auto s = cardSurface();
  scramble(*s);
  const std::vector<int16_t> before = pixelsOf(*s);
  std::vector<uint16_t> block(9001);
  captureBlock(*s, 13, 7, 250, 90, block);
  putBlock(*s, 13, 7, block, PUT_COPY);
  EXPECT_EQ(pixelsOf(*s), before);

  // The page still equals the block here, and any value XORed with itself is 0.
  putBlock(*s, 13, 7, block, PUT_XOR);
  const std::vector<int16_t> after = pixelsOf(*s);
  for (int16_t y = 0; y < PAGE_HEIGHT; ++y) {
    for (int16_t x = 0; x < PAGE_WIDTH; ++x) {
      const size_t at = static_cast<size_t>(y) * PAGE_WIDTH + x;
      const bool inside = x >= 13 && x <= 250 && y >= 7 && y <= 90;
      ASSERT_EQ(after[at], inside ? 0 : before[at]) << x << "," << y;
    }
  }
}

TEST(PutBlock, ABlockFromTheLeftEdgeMovesRightUnchanged) {
  auto s = cardSurface();
  scramble(*s);
  std::vector<uint16_t> block(3000);
  captureBlock(*s, 0, 20, 36, 60, block);  // 37 wide: the last byte holds five pixels
  const std::vector<int16_t> source = pixelsOf(*s);
  setCardScreen(*s, 1, 0);
  fillBox(*s, 0, 0, 639, 349, 7);
  putBlock(*s, 5, 100, block, PUT_COPY);
  EXPECT_EQ(s->currentPoint, (Point{5, 100}));
  EXPECT_EQ(s->drawColor, 7);  // still the fill's
  // The ranges reach past the block on every side, so a stray write shows as something other than
  // 7. Inside, (5, 100) must hold what (0, 20) held on the source page.
  for (int16_t y = 99; y <= 141; ++y) {
    for (int16_t x = 0; x <= 48; ++x) {
      const bool inside = x >= 5 && x <= 41 && y >= 100 && y <= 140;
      const int16_t expected =
          inside ? source[static_cast<size_t>(y - 100 + 20) * PAGE_WIDTH + (x - 5)] : 7;
      ASSERT_EQ(getPixel(*s, x, y), expected) << x << "," << y;
    }
  }
}

TEST(PutBlock, EachActionCombinesThePlanesBitByBit) {
  struct ActionCase {
    int16_t action;
    int16_t page, block, result;
  };
  // PUT_INVERSE ignores the page and writes the block's complement: 2 becomes 15 - 2 = 13, even
  // over a 9.
  const std::vector<ActionCase> cases = {
      {PUT_OR, 4, 2, 6},   {PUT_AND, 3, 6, 2}, {PUT_INVERSE, 9, 2, 13}, {PUT_INVERSE, 5, 0, 15},
      {PUT_COPY, 9, 2, 2}, {PUT_XOR, 3, 6, 5}, {PUT_XOR, 0, 11, 11},
  };
  for (const ActionCase& c : cases) {
    auto s = cardSurface();
    fillBox(*s, 0, 0, 30, 5, c.block);
    std::vector<uint16_t> block(100);
    captureBlock(*s, 3, 1, 13, 2, block);  // 11 x 2
    fillBox(*s, 0, 0, 639, 349, c.page);
    putBlock(*s, 6, 3, block, c.action);
    for (int16_t y = 2; y <= 5; ++y) {
      for (int16_t x = 0; x <= 24; ++x) {
        const bool inside = x >= 6 && x <= 16 && y >= 3 && y <= 4;
        ASSERT_EQ(getPixel(*s, x, y), inside ? c.result : c.page)
            << "action " << c.action << " at " << x << "," << y;
      }
    }
  }
}

// Three pixels use only the top three bits of each plane byte. Columns 8 to 10 become 3, from
// planes 0 and 1, while 11 to 15 must keep their 9 although the block's bits there are set.
TEST(PutBlock, TheBitsPastTheWidthAreIgnored) {
  auto s = cardSurface();
  fillBox(*s, 0, 0, 639, 349, 9);
  std::vector<uint16_t> block = emptyBlock(3, 1);
  block[2] = 0xFFFF;  // planes 0 and 1 all ones, past the width too
  putBlock(*s, 8, 0, block, PUT_COPY);
  for (int16_t x = 0; x < 16; ++x) EXPECT_EQ(getPixel(*s, x, 0), x >= 8 && x <= 10 ? 3 : 9) << x;
}

TEST(PutBlock, TheWholeBlockMustLieOnThePage) {
  struct PlaceCase {
    int16_t x, y;
    uint16_t w, h;
    bool fits;
  };
  // Two cases guard against 16-bit wrap-around: 32767 plus a width of 2 passes the int16_t range,
  // and 65535 would read as -1 if taken as signed.
  const std::vector<PlaceCase> cases = {
      {0, 280, 640, 70, true},   {0, 281, 640, 70, false}, {-1, 0, 640, 70, false},
      {-1, 0, 1, 1, false},      {0, -1, 1, 1, false},     {639, 349, 1, 1, true},
      {0, 0, 640, 350, true},    {1, 0, 640, 1, false},    {0, 0, 0, 1, false},
      {0, 0, 1, 0, false},       {5, 5, 0, 1, false},      {32767, 0, 2, 1, false},
      {600, 0, 65535, 1, false}, {0, 0, 641, 1, false},
  };
  for (const PlaceCase& c : cases) {
    auto s = cardSurface();
    // Room for the largest case, 640 x 350 with its 56002 words, so a refusal can come only from
    // the place or size, never from a short buffer.
    std::vector<uint16_t> block(60000);
    block[0] = c.w;
    block[1] = c.h;
    block[2] = 0xFFFF;
    const int error = errorOf([&] { putBlock(*s, c.x, c.y, block, PUT_COPY); });
    EXPECT_EQ(error, c.fits ? -1 : 5) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // The current point moves to the requested corner even when the put is refused.
    EXPECT_EQ(s->currentPoint, (Point{c.x, c.y}));
    // A block that does not fit is refused whole, not clipped: no pixel may be lit.
    if (!c.fits) {
      EXPECT_EQ(litPixels(*s), PixelSet{});
    }
  }
}

TEST(PutBlock, UnknownActionsAndShortBuffersFail) {
  auto s = cardSurface();
  // This block is complete and fits at (0, 0), leaving the action as the only reason for the first
  // two failures.
  std::vector<uint16_t> block = emptyBlock(8, 2);
  EXPECT_EQ(errorOf([&] { putBlock(*s, 0, 0, block, 5); }), 5);
  EXPECT_EQ(errorOf([&] { putBlock(*s, 0, 0, block, -1); }), 5);
  const std::vector<uint16_t> claimsMore = {8, 3, 0, 0, 0, 0, 0};  // 14 of the 16 bytes
  EXPECT_EQ(errorOf([&] { putBlock(*s, 0, 0, claimsMore, PUT_COPY); }), 9);
  const std::vector<uint16_t> noHeader = {8};
  EXPECT_EQ(errorOf([&] { putBlock(*s, 0, 0, noHeader, PUT_COPY); }), 9);
}

TEST(ImageBlocks, FailOutsideTheCardMode) {
  // A plain Surface, not one from cardSurface(), is not in the card mode; the block itself is
  // large enough, so the error is 5 and not 9.
  auto s = std::make_unique<Surface>();
  std::vector<uint16_t> block = emptyBlock(8, 1);
  EXPECT_EQ(errorOf([&] { captureBlock(*s, 0, 0, 7, 0, block); }), 5);
  EXPECT_EQ(errorOf([&] { putBlock(*s, 0, 0, block, PUT_COPY); }), 5);
}

}  // namespace
}  // namespace xmas::test_support
