/*
 * Plays the card against a virtual clock and hands the result to the host's callbacks. Drawing
 * calls only store the latest view; idle() does the work: it passes one millisecond, sends out the
 * sound and frames now due, and throws ProgramExit once the time limit is reached. Speaker changes
 * are placed at sample positions taken from the same clock. finishRun() then renders the sound
 * left after the last frame.
 */
#include "backends/recording/recording_platform.h"

#include <string>

#include "capture/speaker_recorder.h"
#include "common/errors.h"
#include "machine/pointer_driver.h"
#include "machine/virtual_clock.h"

namespace xmas {

namespace {

// The same clock as the headless card's: the same page and the same samples at every moment.
class RecordingPlatform final : public Platform {
 public:
  // The callback holds `this` and reads options_, which is declared before speaker_ and so is
  // built first.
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
  TimeOfDay timeOfDay() override { return clock_.timeOfDay(); }
  int64_t steadyMicroseconds() override { return clock_.steadyMicroseconds(); }
  void pumpEvents() override {}
  void idle() override;
  bool closeRequested() override { return false; }
  bool canWaitForKey() override { return false; }
  void takeTick(TickHandler handler, void* context) override { clock_.takeTick(handler, context); }
  void releaseTick() override { clock_.releaseTick(); }
  void holdTick() override { clock_.holdTick(); }
  void letTickRun() override { clock_.letTickRun(); }
  void setToneDivisor(uint16_t divisor) override {
    speaker_.setDivisor(clock_.changeFrame(AUDIO_SAMPLE_RATE), divisor);
  }
  void connectSpeaker(bool connected) override {
    speaker_.setConnected(clock_.changeFrame(AUDIO_SAMPLE_RATE), connected);
  }
  std::unique_ptr<InputBytes> openInputFile(const std::string&, InputWait) override {
    // The recording's one file is the picture it was given.
    if (options_.picture.empty()) throw InputFileError("No such file or directory", false);
    return std::make_unique<MemoryInput>(options_.picture);
  }
  // Only the first call acts. The speaker is disconnected before the last render, so that the
  // change is in place when those samples are made.
  void finishRun(int) override {
    if (ended_) return;
    ended_ = true;
    releaseTick();
    connectSpeaker(false);
    speaker_.renderUpTo(clock_.millisecondFrame(AUDIO_SAMPLE_RATE));
  }

 private:
  void recordDueFrames();

  RecordingOptions options_;
  SpeakerRecorder speaker_;
  PointerDriver pointer_{true};
  VirtualClock clock_;
  bool cardMode_ = false;
  DisplayView view_{};
  int64_t nextFrame_ = 0;
  bool ended_ = false;
};

void RecordingPlatform::idle() {
  clock_.passMillisecond();
  recordDueFrames();
  // Checked after the frames, so those due in the last millisecond still go out.
  if (clock_.milliseconds() >= options_.untilMilliseconds) throw ProgramExit{0};
}

// The sound goes first, up to the earliest frame a change can still land on.
void RecordingPlatform::recordDueFrames() {
  const int64_t fps = options_.framesPerSecond;
  const int64_t milliseconds = clock_.milliseconds();
  bool soundDone = false;
  // Whole-number products keep the frame times from drifting: at 30 fps frame 1 waits for 34 ms,
  // as 33 * 30 = 990 is short of 1000. The second test leaves out a frame at the limit itself:
  // 60000 ms gives frames 0 to 1799.
  while (nextFrame_ * 1000 <= milliseconds * fps &&
         nextFrame_ * 1000 < options_.untilMilliseconds * fps) {
    // Above 1000 fps one pass can owe several frames, but the clock stands still between them, so
    // one render serves them all.
    if (!soundDone) {
      speaker_.renderUpTo(clock_.settledFrame(AUDIO_SAMPLE_RATE));
      soundDone = true;
    }
    if (options_.frame) options_.frame(cardMode_ && view_.palette ? &view_ : nullptr, nextFrame_);
    ++nextFrame_;
  }
}

}  // namespace

std::unique_ptr<Platform> makeRecordingPlatform(const RecordingOptions& options) {
  // The options are copied; whatever the callbacks refer to must outlive the platform.
  return std::make_unique<RecordingPlatform>(options);
}

}  // namespace xmas
