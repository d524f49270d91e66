#pragma once
// The shape of the card's PC as the card sees it: the display's pages and planes, the text
// screen, the pointer driver's registers, the time of day and the timer's clock. Plain
// constants and records, shared by the core's models and every host.

#include <array>
#include <cstdint>

namespace xmas {

constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;
constexpr int PLANE_COUNT = 4;
constexpr int PLANE_STRIDE = 80;  // bytes per plane row; bit 7 of byte k is x = 8k
constexpr int PLANE_USED_BYTES = PLANE_STRIDE * PAGE_HEIGHT;
// A plane holds rows 0..349 only: nothing reads rows below the page, and planes 28000 bytes
// apart, unlike 32768, do not all fall into the same cache sets.
constexpr int PLANE_BYTES = PLANE_USED_BYTES;

class PageDamage;

// What the display shows in the card mode: the visual page's four planes and the 16-entry
// palette of 6-bit colour values. The pointers stay valid, and the platform reads the live
// memory whenever it presents, so drawing needs no notification. `damage` is the page's record
// of the bytes written since a presenter last took it (present/change_finder.h reads and
// clears it); null: unknown, every look is a new page.
struct DisplayView {
  const uint8_t* planes[PLANE_COUNT] = {};
  const uint8_t* palette = nullptr;  // 16 entries
  PageDamage* damage = nullptr;
};

// The 80 x 25 text screen: character and attribute byte per cell, row-major.
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
};
using TextCells = std::array<TextCell, TEXT_COLUMNS * TEXT_ROWS>;

// The pointer driver's four register words, in and out.
struct MouseRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

struct TimeOfDay {
  uint8_t hours = 0;       // 0..23
  uint8_t minutes = 0;     // 0..59
  uint8_t seconds = 0;     // 0..59
  uint8_t hundredths = 0;  // 0..99
};

constexpr uint32_t TIMER_CLOCK_HZ = 1193180;
constexpr uint32_t PLAYER_TICK_DIVISOR = 2048;

// The player's tick: 1193180 / 2048 times a second while taken. Called on the tick's own
// context (the audio thread in a window); everything it shares is guarded by the host's hold.
using TickHandler = void (*)(void* context);

}  // namespace xmas
