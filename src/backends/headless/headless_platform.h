#pragma once
// The card without a window or a sound device: a virtual clock that advances 1 ms per idle(),
// scripted input, and the screen, the speaker and the card's events written to files. Every
// run is a pure function of its options and its script: no threads, no wall clock. Side by
// side with the other backends:
//   display      none shown; the shown page is read for --shot (at a card time or the end of a
//                snow pass) and for --video frames
//   pointer      the input script's moves, presses and clicks through the pointer driver;
//                --no-mouse: no driver. Not: a cursor
//   keys         the input script's keys, as the PC's character and scan codes
//   sound        none played; the speaker rendered to --wav and the video's sound track
//   tick         synchronous, whenever the virtual clock passes a tick boundary
//   full screen  none
//   text screen  kept, written by --text-dump at the end
//   waiting      idle() is 1 ms of card time; --until ends the run there
//   outputs      --shot, --wav, --tone-log, --trace (card times), --text-dump, --video
//   no display   needs none

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/speaker_recorder.h"
#include "io/card_trace.h"
#include "io/input_script.h"
#include "io/output_file.h"
#include "io/wav_file.h"
#include "machine/key_queue.h"
#include "machine/pointer_driver.h"
#include "machine/virtual_clock.h"
#include "platform/platform.h"

namespace xmas {

// A page shot: at a card time, or at the end of a snow pass.
struct ShotSpec {
  int pass = 0;              // > 0: at the end of this snow pass; 0: at `milliseconds`
  int64_t milliseconds = 0;  // card time
  std::string path;
};

// "WHEN=FILE.png", WHEN in seconds ("2.5") or "pass:N"; UsageError when malformed.
ShotSpec parseShotSpec(std::string_view text);

// The limits of --until and --clock, checked here alone (the command line and the platform
// both ask): UsageError naming the option.
void checkUntil(double seconds);
void checkClock(const TimeOfDay& time);

// A video made of the run: the shown page at every 1/fps s of card time, and the speaker's
// samples as they are rendered, always up to the frame's time before the frame.
struct RunVideo {
  std::string path;  // empty: no video
  int framesPerSecond = 30;
  std::function<void(const DisplayView* page)> frame;  // null: the text screen is shown
  std::function<void(std::span<const int16_t> samples)> sound;
  std::function<void(int64_t milliseconds)> finish;  // the run ended at this card time
};

struct HeadlessOptions {
  double until = 60;  // seconds of card time, then ProgramExit{0}
  std::string inputScript;
  std::vector<ShotSpec> shots;
  std::string wavPath, toneLogPath, tracePath, textDumpPath;
  bool noMouse = false;
  bool mute = false;             // the WAV and the video's sound silent; the music still runs
  TimeOfDay clock{12, 0, 0, 0};  // the time of day at card time 0
  RunVideo video;
};

// The outputs are written as the run goes, each under a temporary name until the run ends
// (OutputFile). A stop signal ends the run at the next step, with status 128 + the signal and
// the outputs so far completed. A write that fails ends the run too: the failing file is
// removed, the others are completed, and finishRun throws OutputError naming the file.
class HeadlessPlatform final : public Platform {
 public:
  // Reads the script and opens the outputs; UsageError for a bad script line or option (an
  // output that cannot be created is an OutputError, one of them).
  explicit HeadlessPlatform(HeadlessOptions options);

  void showCard(const DisplayView& view) override;
  void showText(const TextCells& cells, int cursorRow, int cursorColumn) override;
  void mouseService(MouseRegisters& registers) override;
  std::string readKey() override;
  TimeOfDay timeOfDay() override;
  int64_t steadyMicroseconds() override { return clock_.steadyMicroseconds(); }
  void pumpEvents() override;
  void idle() override;
  bool closeRequested() override { return closeRequested_; }
  bool canWaitForKey() override { return false; }
  void takeTick(TickHandler handler, void* context) override;
  void releaseTick() override;
  void holdTick() override { clock_.holdTick(); }
  void letTickRun() override { clock_.letTickRun(); }
  void setToneDivisor(uint16_t divisor) override;
  void connectSpeaker(bool connected) override;
  void finishRun(int status) override;
  void toneEntryTaken(bool counted, uint16_t ticks, uint16_t divisor) override;
  void cardEvent(CardEvent event, int value) override;
  std::unique_ptr<InputBytes> openInputFile(const std::string& path, InputWait wait) override;

  int64_t cardMilliseconds() const { return clock_.milliseconds(); }
  uint64_t ticksPassed() const { return clock_.ticksPassed(); }  // player ticks whose time has come
  int tickHoldDepth() const { return clock_.holdDepth(); }

 private:
  void keepSoundCurrent();
  void applyDueInput();
  void takeDueShots();
  void takeShot(const ShotSpec& shot);
  void recordDueFrames();
  void apply(const ScriptEvent& event);
  void warnOfShotsNotTaken() const;
  void writeOutputs();
  // Runs a write; a failure is kept (the first one only) and the output dropped.
  template <typename Output, typename Write>
  void guarded(std::unique_ptr<Output>& output, Write write);
  void stopOnFailure() const;
  // Feeds the video; a failure is kept like a failed write and the video dropped.
  template <typename Feed>
  void feedVideo(Feed feed);

  HeadlessOptions options_;
  int64_t untilMilliseconds_;
  std::vector<ScriptEvent> script_;
  size_t nextEvent_ = 0;
  std::vector<ShotSpec> timeShots_;  // by time
  size_t nextTimeShot_ = 0;

  VirtualClock clock_;

  PointerDriver pointer_;
  KeyQueue keys_;
  bool closeRequested_ = false;

  int lastPass_ = 0;
  bool cardMode_ = false;
  DisplayView view_{};
  TextCells text_{};

  std::unique_ptr<WavStream> wav_;
  std::unique_ptr<SpeakerRecorder> speaker_;  // only with a WAV or a video to write
  int64_t nextVideoFrame_ = 0;
  std::unique_ptr<OutputFile> toneLog_;
  std::unique_ptr<CardTraceFile> trace_;
  std::string failure_;  // the first write that failed
  bool ended_ = false;
};

std::unique_ptr<Platform> makeHeadlessPlatform(const HeadlessOptions& options);

}  // namespace xmas
