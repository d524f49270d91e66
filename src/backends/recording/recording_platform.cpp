#include "backends/recording/recording_platform.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "capture/speaker_recorder.h"
#include "common/errors.h"
#include "machine/pointer_driver.h"
#include "machine/tick_timing.h"

namespace xmas {

namespace {

constexpr uint64_t FRAMES_PER_MS = AUDIO_SAMPLE_RATE / 1000;

// The same clock as the headless card's: the same page and the same samples at every moment.
class RecordingPlatform final : public Platform {
 public:
  explicit RecordingPlatform(RecordingOptions options)
      : options_(std::move(options)), speaker_([this](std::span<const int16_t> samples) {
          if (options_.sound) options_.sound(samples);
        }) {}

  void showCard(const DisplayView& view) override {
    view_ = view;
    cardMode_ = true;
  }
  void showText(const TextCells&, int, int) override { cardMode_ = false; }
  void mouseService(MouseRegisters& registers) override { pointer_.service(registers); }
  std::string readKey() override { return ""; }
  TimeOfDay timeOfDay() override {
    const int64_t ms = (12 * 3600 * 1000 + milliseconds_) % (86400 * 1000);
    return TimeOfDay{static_cast<uint8_t>(ms / 3600000), static_cast<uint8_t>(ms / 60000 % 60),
                     static_cast<uint8_t>(ms / 1000 % 60), static_cast<uint8_t>(ms / 10 % 100)};
  }
  int64_t steadyMicroseconds() override { return milliseconds_ * 1000; }
  void pumpEvents() override {}
  void idle() override;
  bool closeRequested() override { return false; }
  bool canWaitForKey() override { return false; }
  void takeTick(TickHandler handler, void* context) override {
    handler_ = handler;
    context_ = context;
  }
  void releaseTick() override {
    handler_ = nullptr;
    context_ = nullptr;
  }
  void holdTick() override { ++holdDepth_; }
  void letTickRun() override { --holdDepth_; }
  void setToneDivisor(uint16_t divisor) override { speaker_.setDivisor(changeFrame(), divisor); }
  void connectSpeaker(bool connected) override { speaker_.setConnected(changeFrame(), connected); }
  std::unique_ptr<std::streambuf> openInputFile(const std::string&, InputWait) override {
    if (options_.picture.empty()) return nullptr;
    return std::make_unique<std::stringbuf>(options_.picture, std::ios::in);
  }
  void finishRun(int) override {
    if (ended_) return;
    ended_ = true;
    releaseTick();
    connectSpeaker(false);
    speaker_.renderUpTo(static_cast<uint64_t>(milliseconds_) * FRAMES_PER_MS);
  }

 private:
  void runDueTicks();
  void recordDueFrames();
  // Inside a tick, a change lands on the tick's own frame; elsewhere on the millisecond's.
  uint64_t changeFrame() const {
    if (runningTick_ != 0) return TickTiming::frameOfTick(runningTick_, AUDIO_SAMPLE_RATE);
    return static_cast<uint64_t>(milliseconds_) * FRAMES_PER_MS;
  }

  RecordingOptions options_;
  SpeakerRecorder speaker_;
  PointerDriver pointer_{true};
  int64_t milliseconds_ = 0;
  uint64_t ticks_ = 0;
  uint64_t runningTick_ = 0;
  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  int holdDepth_ = 0;
  bool cardMode_ = false;
  DisplayView view_{};
  int64_t nextFrame_ = 0;
  bool ended_ = false;
};

void RecordingPlatform::idle() {
  ++milliseconds_;
  runDueTicks();
  recordDueFrames();
  if (milliseconds_ >= options_.untilMilliseconds) throw ProgramExit{0};
}

// Tick k falls at k * 2048 / 1193180 s; one due while the card holds it off waits for the
// next pass, as a masked timer interrupt waits for the mask to clear.
void RecordingPlatform::runDueTicks() {
  while (holdDepth_ == 0 && (ticks_ + 1) * PLAYER_TICK_DIVISOR * 1000 <=
                                static_cast<uint64_t>(milliseconds_) * TIMER_CLOCK_HZ) {
    ++ticks_;
    if (!handler_) continue;
    runningTick_ = ticks_;
    handler_(context_);
    runningTick_ = 0;
  }
}

// The sound goes first, up to the earliest frame a change can still land on.
void RecordingPlatform::recordDueFrames() {
  const int64_t fps = options_.framesPerSecond;
  bool soundDone = false;
  while (nextFrame_ * 1000 <= milliseconds_ * fps &&
         nextFrame_ * 1000 < options_.untilMilliseconds * fps) {
    if (!soundDone) {
      speaker_.renderUpTo(std::min(static_cast<uint64_t>(milliseconds_) * FRAMES_PER_MS,
                                   TickTiming::frameOfTick(ticks_ + 1, AUDIO_SAMPLE_RATE)));
      soundDone = true;
    }
    if (options_.frame) options_.frame(cardMode_ && view_.palette ? &view_ : nullptr, nextFrame_);
    ++nextFrame_;
  }
}

}  // namespace

std::unique_ptr<Platform> makeRecordingPlatform(const RecordingOptions& options) {
  return std::make_unique<RecordingPlatform>(options);
}

}  // namespace xmas
