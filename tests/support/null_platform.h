#pragma once
// A platform that answers nothing and does nothing: the base of the test, benchmark and fuzz
// doubles, which override only what they need.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace xmas::test_support {

class NullPlatform : public Platform {
 public:
  void showCard(const DisplayView&) override {}
  void showText(const TextCells&, int, int) override {}
  void mouseService(MouseRegisters&) override {}
  std::string readKey() override { return ""; }
  TimeOfDay timeOfDay() override { return {}; }
  int64_t steadyMicroseconds() override { return 0; }
  void pumpEvents() override {}
  void idle() override {}
  bool closeRequested() override { return false; }
  bool canWaitForKey() override { return false; }
  void takeTick(TickHandler, void*) override {}
  void releaseTick() override {}
  void holdTick() override {}
  void letTickRun() override {}
  void setToneDivisor(uint16_t) override {}
  void connectSpeaker(bool) override {}
  void finishRun(int) override {}
};

}  // namespace xmas::test_support
