#pragma once
// A platform double for tests of the card flow: it records the pointer driver calls, serves
// keys from a queue, and keeps the headless card's virtual clock: 1 ms per idle, the player's
// ticks at their times.

#include <string>
#include <vector>

#include "machine/key_queue.h"
#include "machine/virtual_clock.h"
#include "platform/platform.h"
#include "support/null_platform.h"

namespace xmas::test_support {

class FakePlatform : public NullPlatform {
 public:
  std::vector<MouseRegisters> mouseCallsIn;
  MouseRegisters nextAnswer{};  // what the driver leaves in the registers
  bool answerWithNext = false;
  KeyQueue keys;
  VirtualClock clock;  // card time
  int idles = 0;
  std::vector<uint16_t> divisors;
  bool connected = false;
  bool closing = false;

  void showText(const TextCells& cells, int, int) override { lastText = cells; }
  void mouseService(MouseRegisters& r) override {
    mouseCallsIn.push_back(r);
    if (answerWithNext) r = nextAnswer;
  }
  std::string readKey() override { return keys.take(); }
  TimeOfDay timeOfDay() override { return clock.timeOfDay(); }
  int64_t steadyMicroseconds() override { return clock.steadyMicroseconds(); }
  void idle() override {
    ++idles;
    clock.passMillisecond();
  }
  bool closeRequested() override { return closing; }
  void takeTick(TickHandler handler, void* context) override { clock.takeTick(handler, context); }
  void releaseTick() override { clock.releaseTick(); }
  void holdTick() override { clock.holdTick(); }
  void letTickRun() override { clock.letTickRun(); }
  void setToneDivisor(uint16_t d) override { divisors.push_back(d); }
  void connectSpeaker(bool c) override { connected = c; }

  TextCells lastText{};
};

}  // namespace xmas::test_support
