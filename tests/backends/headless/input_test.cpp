// The pointer driver's functions and the scripted keys, through the platform.

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "machine/pointer_driver.h"

namespace xmas::test_support {
namespace {

// Calls the pointer driver's functions directly through registers, then drives a whole headless
// platform from a timed input script. In the platform test idle() is the clock: each call moves
// card time on by 1 ms, and scripted events become visible to readKey, mouseService and
// closeRequested once that time is reached. The order of idle() calls and reads is therefore part
// of what is tested.
MouseRegisters call(PointerDriver& d, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                    uint16_t dx = 0) {
  MouseRegisters r{ax, bx, cx, dx};
  d.service(r);
  return r;
}

TEST(PointerDriver, ResetAnswersPresenceAndCentresTheHiddenPointer) {
  PointerDriver d(true);
  // Position and button are set before the reset to show that function 0 recentres the pointer to
  // (320, 175), half of 640 x 350, but leaves button state alone.
  d.moveTo(10, 20);
  d.setButton(1, true);
  const MouseRegisters r = call(d, 0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(d.showCount(), -1);
  const MouseRegisters s = call(d, 3);
  EXPECT_EQ(s.bx, 2);  // the button stays held
  EXPECT_EQ(s.cx, 320);
  EXPECT_EQ(s.dx, 175);
}

TEST(PointerDriver, WithoutADriverRegistersComeBackUnchanged) {
  PointerDriver d(false);
  EXPECT_EQ(call(d, 0).ax, 0);
  const MouseRegisters r = call(d, 3, 7, 8, 9);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(r.bx, 7);
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dx, 9);
}

TEST(PointerDriver, ShowAndHideCountNeverRisesAboveZero) {
  PointerDriver d(true);
  call(d, 0);
  // Each pair is a function and the count after it, starting from the -1 a reset leaves. A second
  // show at 0 is not banked: the next hide gives -1 at once.
  const std::vector<std::pair<uint16_t, int>> steps = {{1, 0},  {1, 0}, {2, -1}, {2, -2},
                                                       {1, -1}, {1, 0}, {1, 0},  {2, -1}};
  for (const auto& [function, count] : steps) {
    call(d, function);
    EXPECT_EQ(d.showCount(), count);
  }
}

TEST(PointerDriver, StatusReportsButtonBitsAndMoveToClampsToThePage) {
  PointerDriver d(true);
  call(d, 0);
  struct Case {
    uint16_t cx, dx;
    uint16_t x, y;
  };
  // Coordinates count as signed 16-bit numbers: 0xFFFF is -1 and 0x8000 is -32768, so both clamp
  // to 0, not to the far edge.
  for (const Case c : {Case{318, 209, 318, 209},
                       {0, 0, 0, 0},
                       {639, 349, 639, 349},
                       {700, 400, 639, 349},
                       {0xFFFF, 0x8000, 0, 0}}) {
    call(d, 4, 0, c.cx, c.dx);
    const MouseRegisters r = call(d, 3);
    EXPECT_EQ(r.cx, c.x) << c.cx;
    EXPECT_EQ(r.dx, c.y) << c.dx;
  }
  d.setButton(0, true);
  EXPECT_EQ(call(d, 3).bx, 1);
  d.setButton(1, true);
  EXPECT_EQ(call(d, 3).bx, 3);
  d.setButton(0, false);
  EXPECT_EQ(call(d, 3).bx, 2);
  const MouseRegisters other = call(d, 7, 1, 2, 3);
  EXPECT_EQ(other.ax, 7);
  EXPECT_EQ(other.bx, 1);
}

using ScriptedInput = HeadlessTest;

TEST_F(ScriptedInput, EventsArriveWhenTheirTimeHasCome) {
  HeadlessOptions o;
  o.inputScript = writeScript(
      "0.002 type ab\n"
      "0.002 key up\n"
      "0.003 click 318 209\n"
      "0.010 close\n");
  HeadlessPlatform p{o};
  p.idle();
  EXPECT_EQ(p.readKey(), "");
  p.idle();
  EXPECT_EQ(p.readKey(), "a");
  EXPECT_EQ(p.readKey(), "b");
  // Built from a character list because a plain string literal would end at the leading zero.
  EXPECT_EQ(p.readKey(), (std::string{'\0', 72}));
  EXPECT_EQ(p.readKey(), "");
  EXPECT_EQ(p.readKey(), "");
  p.idle();
  MouseRegisters r{3, 0, 0, 0};
  p.mouseService(r);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 318);
  EXPECT_EQ(r.dx, 209);
  for (int i = 0; i < 50; ++i) p.idle();  // 53 ms: released 50 ms after the click
  r = {3, 0, 0, 0};
  p.mouseService(r);
  EXPECT_EQ(r.bx, 0);
  EXPECT_TRUE(p.closeRequested());
  p.pumpEvents();
  EXPECT_EQ(p.cardMilliseconds(), 53);
}

TEST_F(ScriptedInput, ABadScriptLineStopsTheStartWithItsLineNumber) {
  HeadlessOptions o;
  o.inputScript = writeScript("0.5 move 1 2\n0.6 wiggle\n");
  try {
    // The script is parsed in the constructor, so the failure below is reached only if no
    // exception came.
    HeadlessPlatform p{o};
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("input.txt:2: unknown action"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace xmas::test_support
