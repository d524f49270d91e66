#include "backends/headless/headless_platform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "common/errors.h"
#include "io/input_file.h"
#include "io/png_file.h"
#include "io/stop_signals.h"
#include "io/text_dump.h"
#include "machine/page_pixels.h"

namespace xmas {

namespace {

constexpr double MAX_UNTIL_SECONDS = 1e9;  // about 32 years of card time

int64_t untilMilliseconds(double until) {
  checkUntil(until);
  return std::llround(until * 1000);
}

void writeText(const std::string& path, const std::string& text) {
  OutputFile out(path);
  out.write(text);
  out.commit();
}

std::unique_ptr<OutputFile> openOutput(const std::string& path, const std::string& header) {
  if (path.empty()) return nullptr;
  auto out = std::make_unique<OutputFile>(path);
  out->write(header);
  return out;
}

std::string shotName(const ShotSpec& shot) {
  return (shot.pass > 0 ? "pass:" + std::to_string(shot.pass) : formatCardTime(shot.milliseconds)) +
         "=" + shot.path;
}

}  // namespace

void checkUntil(double seconds) {
  if (!(seconds >= 0 && seconds <= MAX_UNTIL_SECONDS))
    throw UsageError("--until wants seconds of card time from 0 to 1000000000");
}

void checkClock(const TimeOfDay& t) {
  if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.hundredths > 99)
    throw UsageError("--clock is not a time of day: HH:MM:SS.cc, HH up to 23, MM and SS to 59");
}

ShotSpec parseShotSpec(std::string_view text) {
  const auto bad = [&](const char* why) {
    return UsageError("--shot \"" + std::string(text) + "\": " + why);
  };
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) throw bad("wants WHEN=FILE.png");
  const std::string_view when = text.substr(0, equals);
  ShotSpec shot;
  shot.path = std::string(text.substr(equals + 1));
  if (shot.path.empty()) throw bad("the file name is missing");
  if (when.starts_with("pass:")) {
    const std::string_view number = when.substr(5);
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), shot.pass);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() ||
        shot.pass < 1)
      throw bad("the pass is a whole number from 1");
    return shot;
  }
  const auto ms = parseSeconds(when);
  if (!ms) throw bad("WHEN is a card time in seconds (2.5) or pass:N");
  shot.milliseconds = *ms;
  return shot;
}

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : options_(std::move(options)),
      untilMilliseconds_(untilMilliseconds(options_.until)),
      clock_(options_.clock),
      pointer_(!options_.noMouse) {
  checkClock(options_.clock);
  for (const ShotSpec& shot : options_.shots)
    if (shot.pass == 0) timeShots_.push_back(shot);
  std::stable_sort(timeShots_.begin(), timeShots_.end(), [](const ShotSpec& a, const ShotSpec& b) {
    return a.milliseconds < b.milliseconds;
  });
  toneLog_ = openOutput(options_.toneLogPath, "tick,counted,ticks,divisor\n");
  if (!options_.tracePath.empty()) trace_ = std::make_unique<CardTraceFile>(options_.tracePath);
  if (!options_.wavPath.empty())
    wav_ = std::make_unique<WavStream>(options_.wavPath, AUDIO_SAMPLE_RATE);
  if (wav_ || !options_.video.path.empty()) {
    speaker_ = std::make_unique<SpeakerRecorder>([this](std::span<const int16_t> sound) {
      // Muted, the speaker is rendered and timed as ever and heard as silence.
      static constexpr std::array<int16_t, SpeakerRecorder::CHUNK_FRAMES> SILENCE{};
      const std::span<const int16_t> samples =
          options_.mute ? std::span<const int16_t>(SILENCE.data(), sound.size()) : sound;
      feedVideo([samples](RunVideo& video) { video.sound(samples); });
      if (!wav_) return;
      try {
        wav_->write(samples);
      } catch (const OutputError& e) {
        if (failure_.empty()) failure_ = e.what();
        wav_.reset();
      }
    });
  }
  // After the outputs are open: a stop signal while the script waits (a FIFO no one writes
  // yet) stays pending, and the run ends at its first step with every output completed.
  if (!options_.inputScript.empty()) {
    try {
      script_ = readInputScript(options_.inputScript, [] { exitOnStopSignal(); });
    } catch (const ProgramExit&) {
      script_.clear();
    }
  }
}

template <typename Output, typename Write>
void HeadlessPlatform::guarded(std::unique_ptr<Output>& output, Write write) {
  if (!output) return;
  try {
    write(*output);
  } catch (const OutputError& e) {
    if (failure_.empty()) failure_ = e.what();
    output.reset();  // removes the temporary file
  }
}

template <typename Feed>
void HeadlessPlatform::feedVideo(Feed feed) {
  if (options_.video.path.empty()) return;
  try {
    feed(options_.video);
  } catch (const std::exception& e) {
    if (failure_.empty()) failure_ = e.what();
    options_.video = RunVideo{};  // its encoder removes the unfinished file
  }
}

// The run ends at the next step after a failed write, as after a stop signal.
void HeadlessPlatform::stopOnFailure() const {
  if (!failure_.empty()) throw ProgramExit{2};
}

void HeadlessPlatform::pumpEvents() {
  exitOnStopSignal();
  stopOnFailure();
}

std::unique_ptr<InputBytes> HeadlessPlatform::openInputFile(const std::string& path,
                                                            InputWait wait) {
  return openDescriptorInput(path, [wait = std::move(wait)] {
    if (wait) wait();
    exitOnStopSignal();
  });
}

void HeadlessPlatform::showCard(const DisplayView& view) {
  view_ = view;
  cardMode_ = true;
}

void HeadlessPlatform::showText(const TextCells& cells, int, int) {
  text_ = cells;
  cardMode_ = false;
}

void HeadlessPlatform::mouseService(MouseRegisters& registers) {
  pointer_.service(registers);
}

std::string HeadlessPlatform::readKey() {
  return keys_.take();
}

TimeOfDay HeadlessPlatform::timeOfDay() {
  return clock_.timeOfDay();
}

void HeadlessPlatform::idle() {
  exitOnStopSignal();
  stopOnFailure();
  clock_.passMillisecond();
  keepSoundCurrent();
  applyDueInput();
  takeDueShots();
  recordDueFrames();
  if (clock_.milliseconds() >= untilMilliseconds_) throw ProgramExit{0};
}

// The WAV keeps up with the run: the sound before the next tick's frame and the current
// millisecond is final, as no later change can land before either, so it is rendered and
// written as soon as a chunk of it is due.
void HeadlessPlatform::keepSoundCurrent() {
  if (!speaker_) return;
  const uint64_t final = clock_.settledFrame(AUDIO_SAMPLE_RATE);
  if (final >= speaker_->framesRendered() + SpeakerRecorder::CHUNK_FRAMES)
    speaker_->renderUpTo(final);
}

void HeadlessPlatform::applyDueInput() {
  while (nextEvent_ < script_.size() && script_[nextEvent_].milliseconds <= clock_.milliseconds())
    apply(script_[nextEvent_++]);
}

void HeadlessPlatform::apply(const ScriptEvent& e) {
  switch (e.action) {
    case ScriptAction::Move:
      pointer_.moveTo(e.x, e.y);
      break;
    case ScriptAction::ButtonDown:
    case ScriptAction::ButtonUp:
      pointer_.setButton(e.button, e.action == ScriptAction::ButtonDown);
      break;
    case ScriptAction::Key:
      keys_.push(e.key);
      break;
    case ScriptAction::Close:
      closeRequested_ = true;
      break;
  }
}

void HeadlessPlatform::takeDueShots() {
  while (nextTimeShot_ < timeShots_.size() &&
         timeShots_[nextTimeShot_].milliseconds <= clock_.milliseconds())
    takeShot(timeShots_[nextTimeShot_++]);
}

void HeadlessPlatform::takeShot(const ShotSpec& shot) {
  if (!cardMode_ || !view_.palette) {
    std::fprintf(stderr, "xmascard: shot %s skipped: the text screen is shown\n",
                 shotName(shot).c_str());
    return;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT * 3);
  pageToRgb(view_, rgb.data());
  try {
    writePngRgb(shot.path, PAGE_WIDTH, PAGE_HEIGHT, rgb);
  } catch (const OutputError& e) {
    if (failure_.empty()) failure_ = e.what();
  }
}

// Frame k shows the page at k / fps s, as a shot at that time would. The sound goes first, up
// to the earliest frame a change can still land on: a tick held off runs late but changes the
// speaker at its own time.
void HeadlessPlatform::recordDueFrames() {
  if (options_.video.path.empty()) return;
  const int64_t fps = options_.video.framesPerSecond;
  const int64_t milliseconds = clock_.milliseconds();
  bool due = false;
  while (nextVideoFrame_ * 1000 <= milliseconds * fps &&
         nextVideoFrame_ * 1000 < untilMilliseconds_ * fps) {
    if (!due) {
      speaker_->renderUpTo(clock_.settledFrame(AUDIO_SAMPLE_RATE));
      due = true;
    }
    feedVideo([this](RunVideo& video) { video.frame(cardMode_ ? &view_ : nullptr); });
    ++nextVideoFrame_;
  }
}

void HeadlessPlatform::takeTick(TickHandler handler, void* context) {
  clock_.takeTick(handler, context);
}

void HeadlessPlatform::releaseTick() {
  clock_.releaseTick();
}

void HeadlessPlatform::setToneDivisor(uint16_t divisor) {
  if (speaker_) speaker_->setDivisor(clock_.changeFrame(AUDIO_SAMPLE_RATE), divisor);
}

void HeadlessPlatform::connectSpeaker(bool connected) {
  if (speaker_) speaker_->setConnected(clock_.changeFrame(AUDIO_SAMPLE_RATE), connected);
}

void HeadlessPlatform::toneEntryTaken(bool counted, uint16_t ticks, uint16_t divisor) {
  const uint64_t tick = clock_.currentTick();
  guarded(toneLog_, [&](OutputFile& out) {
    out.write(std::to_string(tick) + "," + (counted ? "1" : "0") + "," + std::to_string(ticks) +
              "," + std::to_string(divisor) + "\n");
  });
}

void HeadlessPlatform::cardEvent(CardEvent event, int value) {
  guarded(trace_, [&](CardTraceFile& trace) { trace.add(clock_.milliseconds(), event, value); });
  if (event != CardEvent::SnowPass) return;
  lastPass_ = std::max(lastPass_, value);
  for (const ShotSpec& shot : options_.shots)
    if (shot.pass == value) takeShot(shot);
  stopOnFailure();
}

void HeadlessPlatform::finishRun(int) {
  if (ended_) return;
  ended_ = true;
  releaseTick();
  connectSpeaker(false);
  warnOfShotsNotTaken();
  writeOutputs();
}

// A shot asked for but never due leaves no file; say so, so that its absence is explained.
void HeadlessPlatform::warnOfShotsNotTaken() const {
  for (const ShotSpec& shot : options_.shots) {
    const bool due =
        shot.pass > 0 ? shot.pass <= lastPass_ : shot.milliseconds <= clock_.milliseconds();
    if (!due)
      std::fprintf(stderr, "xmascard: shot %s not taken: the run ended at %s s\n",
                   shotName(shot).c_str(), formatCardTime(clock_.milliseconds()).c_str());
  }
}

// Every output is completed; the first failure, during the run or now, is reported after the
// others are in place.
void HeadlessPlatform::writeOutputs() {
  const auto attempt = [this](auto write) {
    try {
      write();
    } catch (const std::exception& e) {
      if (failure_.empty()) failure_ = e.what();
    }
  };
  if (!options_.textDumpPath.empty())
    attempt([&] { writeText(options_.textDumpPath, formatTextDump(text_)); });
  if (toneLog_) attempt([&] { toneLog_->commit(); });
  if (trace_) attempt([&] { trace_->commit(); });
  if (speaker_) speaker_->renderUpTo(clock_.millisecondFrame(AUDIO_SAMPLE_RATE));
  if (wav_) attempt([&] { wav_->finish(); });
  feedVideo([this](RunVideo& video) { video.finish(clock_.milliseconds()); });
  if (!failure_.empty()) throw OutputError(failure_);
}

std::unique_ptr<Platform> makeHeadlessPlatform(const HeadlessOptions& options) {
  return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace xmas
