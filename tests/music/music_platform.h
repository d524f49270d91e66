#pragma once
// A platform double for the music layer: it records what the player does with the tick and the
// tone generator, and runs ticks only when a test (or a wait's idle) asks for them.

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/null_platform.h"

namespace xmas::test_support {

class MusicPlatform : public NullPlatform {
 public:
  struct Taken {
    int64_t tick;  // the tick that took the entry, counted from 1
    bool counted;
    uint16_t ticks;
    uint16_t divisor;
    bool operator==(const Taken&) const = default;
  };

  // Time passes one tick: the player runs if it holds the tick.
  void tick() {
    if (holdDepth != 0) throw std::logic_error("a tick ran while it was held off");
    ++now;
    if (handler) handler(context);
  }
  void runTicks(int64_t n) {
    for (int64_t i = 0; i < n; ++i) tick();
  }

  int64_t now = 0;
  TickHandler handler = nullptr;
  void* context = nullptr;
  int takes = 0;
  int releases = 0;
  int holdDepth = 0;
  int holds = 0;
  bool connected = false;
  std::vector<uint16_t> divisors;
  std::vector<Taken> taken;
  std::vector<std::pair<CardEvent, int>> events;
  // Each idle() lets this many ticks pass; a wait that outlasts the budget is a hang.
  int ticksPerIdle = 1;
  int64_t idles = 0;
  int64_t idleBudget = 5'000'000;
  bool closing = false;

  void idle() override {
    if (++idles > idleBudget) throw std::runtime_error("a wait never ended");
    runTicks(ticksPerIdle);
  }
  bool closeRequested() override { return closing; }
  void takeTick(TickHandler h, void* c) override {
    ++takes;
    handler = h;
    context = c;
  }
  void releaseTick() override {
    ++releases;
    handler = nullptr;
  }
  void holdTick() override {
    ++holdDepth;
    ++holds;
  }
  void letTickRun() override { --holdDepth; }
  void setToneDivisor(uint16_t d) override { divisors.push_back(d); }
  void connectSpeaker(bool c) override { connected = c; }
  void toneEntryTaken(bool counted, uint16_t ticks, uint16_t divisor) override {
    taken.push_back(Taken{now, counted, ticks, divisor});
  }
  void cardEvent(CardEvent e, int value) override { events.emplace_back(e, value); }
};

}  // namespace xmas::test_support
