/*
 * Talks to the pointer driver through four 16-bit words and hands on the platform's keys. The
 * pointer functions go through callDriver, which puts a function number in the first word;
 * mouseCall then overwrites all four words with the driver's answer. Positions count from 1 on the
 * card's side and from 0 on the driver's.
 */
#include "app/input.h"

#include "arithmetic/wrap16.h"

namespace xmas {

void mouseCall(Platform& platform, uint16_t& w1, uint16_t& w2, uint16_t& w3, uint16_t& w4) {
  MouseRegisters registers{w1, w2, w3, w4};
  platform.mouseService(registers);
  w1 = registers.ax;
  w2 = registers.bx;
  w3 = registers.cx;
  w4 = registers.dx;
}

namespace {
MouseRegisters callDriver(Platform& platform, uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegisters r{function, 0, cx, dx};
  mouseCall(platform, r.ax, r.bx, r.cx, r.dx);
  return r;
}
}  // namespace

int16_t mouseReset(Platform& platform) {
  return static_cast<int16_t>(callDriver(platform, 0).ax);
}

void mouseShow(Platform& platform) {
  callDriver(platform, 1);
}

void mouseHide(Platform& platform) {
  callDriver(platform, 2);
}

MouseState mouseStatus(Platform& platform) {
  const MouseRegisters r = callDriver(platform, 3);
  MouseState state;
  // Bit 0 is the left button and bit 1 the right, so 3 gives -1 for both.
  state.left = (r.bx & 1) ? -1 : 0;
  state.right = (r.bx & 2) ? -1 : 0;
  state.x = add16(static_cast<int16_t>(r.cx), 1);
  state.y = add16(static_cast<int16_t>(r.dx), 1);
  return state;
}

void mouseMoveTo(Platform& platform, int16_t x, int16_t y) {
  // Undoes the shift mouseStatus applies: x = 1 goes to the driver as 0.
  callDriver(platform, 4, static_cast<uint16_t>(sub16(x, 1)), static_cast<uint16_t>(sub16(y, 1)));
}

std::string readKey(Platform& platform) {
  return platform.readKey();
}

std::string upperCaseKey(std::string_view key) {
  std::string result(key);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return result;
}

}  // namespace xmas
