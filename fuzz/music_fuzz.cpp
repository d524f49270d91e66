// Arbitrary music strings: each input, cut at new lines, is played as consecutive calls on one
// state and queue; the pieces double as the string variables of "X". Every call must end
// normally or in error 5, 7 or 13, and every wait must end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "music/music_interpreter.h"
#include "platform/platform.h"
#include "support/null_platform.h"

namespace {

constexpr int TICKS_PER_IDLE = 64;
// Counted over a platform's whole life, so all the pieces of one input share it: at 64 ticks an
// idle, 128 million ticks in all.
constexpr int64_t IDLE_LIMIT = 2'000'000;  // far beyond the longest wait for room

// Stands in for a timer without a thread: ticks run only inside idle(), so the same input replays
// the same way. Idling while the tick is held traps, since a wait then has no tick to end it.
class TickingPlatform : public xmas::test_support::NullPlatform {
 public:
  void idle() override {
    if (++idles_ > IDLE_LIMIT || holds_ != 0) __builtin_trap();
    // The handler is tested before each tick because it may call releaseTick() itself part-way
    // through the batch.
    for (int i = 0; i < TICKS_PER_IDLE && handler_; ++i) handler_(context_);
  }
  void takeTick(xmas::TickHandler h, void* c) override {
    handler_ = h;
    context_ = c;
  }
  void releaseTick() override { handler_ = nullptr; }
  void holdTick() override { ++holds_; }
  void letTickRun() override {
    if (--holds_ < 0) __builtin_trap();
  }

 private:
  xmas::TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  int holds_ = 0;
  int64_t idles_ = 0;
};

// Gives one to eight pieces: empty input is one empty piece, "a\n" is "a" and "", and whatever
// follows an eighth new line is dropped.
std::vector<std::string> piecesOf(std::string_view input) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\n', start);
    pieces.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos || pieces.size() == 8) break;
    start = end + 1;
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> pieces = piecesOf(input);
  // String addresses count from 1, so a piece can name itself or a later one; 0 and those past the
  // end stay unresolved. Integers wrap: 65535 becomes -1.
  const xmas::VariableResolver resolver = [&pieces](uint8_t type, uint16_t address) {
    std::optional<xmas::VariableValue> value;
    if (type == 3 && address >= 1 && address <= pieces.size()) value = pieces[address - 1];
    if (type == 2) value = static_cast<int16_t>(address);
    if (type == 4) value = static_cast<float>(address) / 7.0f;
    if (type == 8) value = -static_cast<double>(address) / 3.0;
    return value;
  };

  TickingPlatform platform;
  xmas::PlayEvent event;
  xmas::MusicQueue queue(platform, event);
  xmas::MusicState state;
  event.signallingEnabled = true;
  for (const std::string& piece : pieces) {
    try {
      xmas::playMusic(state, queue, piece, &resolver);
    } catch (const xmas::CardError& e) {
      if (e.number() != 5 && e.number() != 7 && e.number() != 13) __builtin_trap();
    }
    // Checked after a refused piece too, because the next piece starts from whatever state the
    // error left.
    if (state.octave > 6 || state.defaultLength < 1 || state.defaultLength > 64 || state.tempo < 32)
      __builtin_trap();
  }
  xmas::stopPlayer(queue);
  return 0;
}
