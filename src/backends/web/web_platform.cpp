#include "backends/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "backends/web/portable/text_screen_html.h"
#include "backends/web/shared_constants.h"
#include "backends/web/web_input.h"
#include "backends/web/web_page_calls.h"
#include "backends/web/web_presenter.h"
#include "backends/web/web_speaker.h"

namespace xmas {

static_assert(static_cast<int>(CardEvent::SnowPass) == web_shared::CARD_EVENT_SNOW_PASS &&
                  static_cast<int>(CardEvent::MenuOpened) == web_shared::CARD_EVENT_MENU_OPENED &&
                  static_cast<int>(CardEvent::MenuChoice) == web_shared::CARD_EVENT_MENU_CHOICE &&
                  static_cast<int>(CardEvent::PhraseStep) == web_shared::CARD_EVENT_PHRASE_STEP,
              "the page reads the card's events by the numbers in shared_constants.json");

namespace {

// The files the page has given the card (fetched or dropped pictures), by path: the page's
// own, kept from one card to the next.
std::map<std::string, std::string>& pageFiles() {
  static std::map<std::string, std::string> files;
  return files;
}

// The bytes the page holds after a fetch or a drop that gave `length` of them (-1: none).
bool takePageFile(int length, const std::string& path) {
  if (length < 0) return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  xmas_web_take_bytes(bytes.data());
  pageFiles()[path] = std::move(bytes);
  return true;
}

constexpr int64_t LONGEST_NAP_US = 100'000;  // page events are handled while the card naps

// The card in the page: what it shows, what it hears and what it plays, each in a part of its
// own; the rest is the page's clock and its naps.
class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(const WebOptions& options)
      : options_(options), input_(presenter_), speaker_(options.mute) {
    input_.listen(true);
    presenter_.listen(true);
  }
  ~WebPlatform() override { finishRun(0); }

  void showCard(const DisplayView& view) override {
    if (presenter_.show(view)) input_.applyCursor();
    presenter_.presentIfDue();
  }
  void showText(const TextCells& cells, int, int) override {
    presenter_.hide();
    if (xmas_web_drop_pending()) return;  // the next card follows at once
    xmas_web_show_text(xmas_web::textScreenHtml(cells).c_str());
  }
  void mouseService(MouseRegisters& registers) override { input_.mouseService(registers); }
  std::string readKey() override { return input_.readKey(); }
  TimeOfDay timeOfDay() override;
  int64_t steadyMicroseconds() override {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
  }
  void pumpEvents() override {}
  void idle() override {
    presenter_.presentIfDue();
    xmas_web_nap(1);
  }
  void idleUntil(int64_t dueMicroseconds) override;
  // A dropped picture replaces the card: this one ends as on EXIT PROGRAM, the next one follows.
  bool closeRequested() override { return xmas_web_drop_pending() != 0; }
  bool canWaitForKey() override { return true; }
  void takeTick(TickHandler handler, void* context) override {
    speaker_.takeTick(handler, context);
  }
  void releaseTick() override { speaker_.releaseTick(); }
  // One thread: the audio callback runs only while the card flow yields in idle(), never in
  // the middle of a change the card makes.
  void holdTick() override {}
  void letTickRun() override {}
  // The tick has left the card its play event: the rendering stops there, so the card takes it
  // before the next tick runs, as it would with the tick beside it on a thread of its own.
  void wakeCardFlow() override { speaker_.wakeCardFlow(); }
  void setToneDivisor(uint16_t divisor) override { speaker_.setToneDivisor(divisor); }
  void connectSpeaker(bool connected) override { speaker_.connect(connected); }
  void finishRun(int status) override;
  void cardEvent(CardEvent event, int value) override {
    xmas_web_event(static_cast<int>(event), value);
  }
  void pointerTargets(std::span<const PointerTarget> targets) override {
    input_.pointerTargets(targets);
  }
  void fatalReportShown(const std::string& line) override {
    input_.reportShown();
    xmas_web_report(line.c_str());
  }
  // The picture comes while the title waits for it, as from a slow disk; once fetched it stays
  // in the page's files for the cards that follow.
  std::unique_ptr<InputBytes> openInputFile(const std::string& path, InputWait) override {
    if (!options_.fetchedPath.empty() && path == options_.fetchedPath)
      web::fetchFile(options_.pictureAddress, path);
    const std::map<std::string, std::string>& files = pageFiles();
    const auto file = files.find(path);
    if (file == files.end()) throw InputFileError(std::strerror(ENOENT), false);
    return std::make_unique<MemoryInput>(file->second);
  }
  void toneEntryTaken(bool counted, uint16_t ticks, uint16_t divisor) override {
    xmas_web_tone(static_cast<double>(speaker_.ticksDone()), counted, ticks, divisor);
  }

 private:
  WebOptions options_;
  WebPresenter presenter_;
  WebInput input_;
  WebSpeaker speaker_;
  bool ended_ = false;
};

TimeOfDay WebPlatform::timeOfDay() {
  int t[4] = {};
  xmas_web_time_of_day(t);
  return {static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[1]),
          static_cast<uint8_t>(std::min(t[2], 59)), static_cast<uint8_t>(t[3])};
}

// The snow's pace: one nap to the next pass, in which the page's events still come.
void WebPlatform::idleUntil(int64_t dueMicroseconds) {
  presenter_.presentIfDue();
  // Rounded up: a nap that ends a little early costs a wake-up more for the rest.
  const int64_t wait = dueMicroseconds - steadyMicroseconds() + 999;
  xmas_web_nap(static_cast<int>(std::clamp<int64_t>(wait, 1000, LONGEST_NAP_US) / 1000));
}

void WebPlatform::finishRun(int) {
  if (ended_) return;
  ended_ = true;
  speaker_.end();
  input_.listen(false);
  presenter_.listen(false);
  xmas_web_cursor(1);
}

}  // namespace

std::unique_ptr<Platform> makeWebPlatform(const WebOptions& options) {
  return std::make_unique<WebPlatform>(options);
}

namespace web {

bool hasOption(const char* name) {
  return xmas_web_option(name, nullptr, 0) >= 0;
}

std::string option(const char* name) {
  const int length = xmas_web_option(name, nullptr, 0);
  if (length <= 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  xmas_web_option(name, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool fetchFile(const std::string& url, const std::string& path) {
  return takePageFile(xmas_web_fetch(url.c_str()), path);
}

bool waitToOpen() {
  return xmas_web_wait_open() != 0 && takeDroppedPicture();
}

bool takeDroppedPicture() {
  return takePageFile(xmas_web_take_drop(), DROPPED_PICTURE);
}

void cardEnded(int status) {
  xmas_web_card_ended(status);
}

}  // namespace web

}  // namespace xmas
