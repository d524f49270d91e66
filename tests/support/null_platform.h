#pragma once
// A platform that answers nothing and does nothing but read files as the native hosts do: the
// base of the test, benchmark and fuzz doubles, which override only what they need.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "io/input_file.h"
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
  std::unique_ptr<InputBytes> openInputFile(const std::string& path, InputWait wait) override {
    return openDescriptorInput(path, std::move(wait));
  }
};

}  // namespace xmas::test_support
