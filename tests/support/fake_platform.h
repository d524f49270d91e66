#pragma once
// A platform double for tests of the card flow: it records the pointer driver calls, serves
// keys from a queue and a clock that advances 1 ms per idle.

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/null_platform.h"

namespace xmas::test_support {

class FakePlatform : public NullPlatform {
 public:
  std::vector<MouseRegisters> mouseCallsIn;
  MouseRegisters nextAnswer{};  // what the driver leaves in the registers
  bool answerWithNext = false;
  std::deque<std::string> keys;
  int64_t milliseconds = 0;      // card time
  TimeOfDay start{12, 0, 0, 0};  // the time of day at card time 0
  int idles = 0;
  TickHandler tick = nullptr;
  void* tickContext = nullptr;
  int holds = 0;
  std::vector<uint16_t> divisors;
  bool connected = false;
  bool closing = false;

  void showText(const TextCells& cells, int, int) override { lastText = cells; }
  void mouseService(MouseRegisters& r) override {
    mouseCallsIn.push_back(r);
    if (answerWithNext) r = nextAnswer;
  }
  std::string readKey() override {
    if (keys.empty()) return "";
    std::string k = keys.front();
    keys.pop_front();
    return k;
  }
  TimeOfDay timeOfDay() override {
    const int64_t startMs =
        ((int64_t{start.hours} * 60 + start.minutes) * 60 + start.seconds) * 1000 +
        start.hundredths * 10;
    const int64_t ms = (startMs + milliseconds) % (86400 * 1000);
    return TimeOfDay{static_cast<uint8_t>(ms / 3600000), static_cast<uint8_t>(ms / 60000 % 60),
                     static_cast<uint8_t>(ms / 1000 % 60), static_cast<uint8_t>(ms / 10 % 100)};
  }
  int64_t steadyMicroseconds() override { return milliseconds * 1000; }
  void idle() override {
    ++idles;
    ++milliseconds;
  }
  bool closeRequested() override { return closing; }
  void takeTick(TickHandler handler, void* context) override {
    tick = handler;
    tickContext = context;
  }
  void releaseTick() override { tick = nullptr; }
  void holdTick() override { ++holds; }
  void letTickRun() override { --holds; }
  void setToneDivisor(uint16_t d) override { divisors.push_back(d); }
  void connectSpeaker(bool c) override { connected = c; }

  TextCells lastText{};
};

}  // namespace xmas::test_support
