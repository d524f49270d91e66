#pragma once
// The two-page 640 x 350 16-colour surface and the drawing state shared by every operation.
// Pages are stored as four bit-planes: plane n holds bit n of each pixel's colour index, each
// row 80 bytes, the leftmost pixel of a byte in bit 7.

#include <array>
#include <cstdint>
#include <optional>

#include "display/draw_pen.h"
#include "display/text_screen.h"
#include "machine/page_damage.h"
#include "platform/platform.h"

namespace xmas {

struct Point {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(Point, Point) = default;
};

constexpr Point PAGE_CENTRE{320, 175};
constexpr float CARD_ASPECT = 187.0f / 256.0f;

// 6-bit colour values: bits 0..2 blue, green, red at two thirds; bits 3..5 at one third.
constexpr std::array<uint8_t, 16> DEFAULT_PALETTE = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

enum class ScreenMode { Text, Card };

// Every write to the planes marks the bytes it wrote, twice: in `damage`, which a presenter
// takes to redraw only those, and in `sinceCopy`, which tells copyPage the bytes in which the
// two pages can differ. A write that does not mark them may stay off the screen.
struct Page {
  std::array<std::array<uint8_t, PLANE_BYTES>, PLANE_COUNT> planes{};
  PageDamage damage;
  PageDamage sinceCopy;  // since the two pages were last made equal by copyPage

  void markWritten(int row, int byteColumn) {
    damage.markByte(row, byteColumn);
    sinceCopy.markByte(row, byteColumn);
  }
  void markWritten(int row, int firstByte, int lastByte) {
    damage.markBytes(row, firstByte, lastByte);
    sinceCopy.markBytes(row, firstByte, lastByte);
  }
  void markAllWritten() {
    damage.markAll();
    sinceCopy.markAll();
  }
};

struct Surface {
  ScreenMode mode = ScreenMode::Text;
  std::array<Page, 2> pages{};
  uint8_t activePage = 0;
  uint8_t visualPage = 0;
  std::array<uint8_t, 16> palette = DEFAULT_PALETTE;
  uint8_t foregroundColor = 15;
  uint8_t drawColor = 15;
  Point currentPoint = PAGE_CENTRE;
  uint16_t lineStyle = 0xFFFF;
  DrawPen pen;
  TextScreen text;
  // Where the shown page goes; null draws off-screen (tests, tools).
  Platform* platform = nullptr;

  Page& active() { return pages[activePage]; }
  const Page& active() const { return pages[activePage]; }
  bool inCardMode() const { return mode == ScreenMode::Card; }
};

// Sets the current point outright, as every primitive does: the pen fractions become one half.
inline void placeCurrentPoint(Surface& surface, Point p) {
  surface.currentPoint = p;
  surface.pen.fractionX = 128;
  surface.pen.fractionY = 128;
}

void setCardScreen(Surface& surface, int16_t activePage, int16_t visualPage);
void setTextScreen(Surface& surface);
// In the card mode: foreground 0..15 becomes drawColor and foregroundColor, background 0..63
// becomes palette entry 0. In the text mode: the text colours.
void setColors(Surface& surface, std::optional<int16_t> foreground,
               std::optional<int16_t> background = std::nullopt);
// Card mode: the active page all index 0. Text mode: the text screen blank.
void clearScreen(Surface& surface);
void copyPage(Surface& surface, int16_t source, int16_t destination);

// Tells the platform what is on the display now (after a mode, page or palette change).
void presentDisplay(Surface& surface);

}  // namespace xmas
