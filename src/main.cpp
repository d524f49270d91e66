// xmascard: the Christmas card, in a window, or headless for tests.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/card.h"
#include "app/error_report.h"
#include "app/startup.h"
#include "common/errors.h"
#include "display/surface.h"
#include "music/music_queue.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signals.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* PICTURE_NAME = "xmas.ddr";

// xmas.ddr in the current directory, then beside the executable, then in the data folder.
std::string findPicture() {
  std::error_code ec;
  std::vector<fs::path> places = {fs::path(PICTURE_NAME)};
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) places.push_back(self.parent_path() / PICTURE_NAME);
  places.push_back(fs::path(XMAS_DATA_DIR) / PICTURE_NAME);
  for (const fs::path& p : places) {
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return PICTURE_NAME;  // the loader reports it missing
}

// Exactly HH:MM:SS.cc, two digits each: no signs, blanks or short fields.
xmas::TimeOfDay parseClock(const std::string& text) {
  const auto bad = [&text] {
    return std::invalid_argument("--clock wants HH:MM:SS.cc, two digits each, not \"" + text +
                                 "\"");
  };
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') throw bad();
  const auto field = [&](size_t at) {
    const char tens = text[at];
    const char ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') throw bad();
    return static_cast<unsigned>((tens - '0') * 10 + (ones - '0'));
  };
  const unsigned h = field(0), m = field(3), sec = field(6), c = field(9);
  if (h > 23 || m > 59 || sec > 59) throw bad();
  return {static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(sec),
          static_cast<uint8_t>(c)};
}

int runCardOn(xmas::Platform& platform, const xmas::CardOptions& options) {
  auto surface = std::make_unique<xmas::Surface>();
  xmas::Card card(platform, *surface, options);
  int status = 0;
  try {
    xmas::runCard(card);
  } catch (const xmas::ProgramExit& exit) {
    status = exit.status;
  } catch (const xmas::CardError& error) {
    status = error.exitStatus();
    card.playEvent.ending = true;
    xmas::stopPlayer(card.musicQueue);
    try {
      xmas::reportFatalError(card, error);
    } catch (const xmas::ProgramExit&) {
      // a headless run may reach its end while the report waits
    }
  }
  card.playEvent.ending = true;
  xmas::stopPlayer(card.musicQueue);
  platform.endProgram(status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"An animated Christmas greeting card: snow, carols and a menu.", "xmascard"};
  xmas::CardOptions card;
  xmas::SdlOptions window;
  xmas::HeadlessOptions headless;
  bool headlessMode = false;
  std::vector<std::string> shots;
  std::string clock;
  std::string picture;

  app.add_flag("--fullscreen", window.fullscreen, "start full screen");
  app.add_option("--fps", card.passesPerSecond, "snow passes per second (0 = unpaced)")
      ->check(CLI::Range(0, 1000));
  app.add_flag("--mute", window.mute, "no sound; the music still runs");
  app.add_option("--picture", picture, "another picture file than xmas.ddr");
  app.add_flag("--headless", headlessMode,
               "no window and no sound device: a virtual clock, scripted input, file outputs");
  app.add_option("--until", headless.until, "headless: end after T seconds of card time")
      ->check(CLI::PositiveNumber);
  app.add_option("--input", headless.inputScript, "headless: the scripted input")
      ->check(CLI::ExistingFile);
  app.add_option("--shot", shots, "headless: WHEN=FILE.png, WHEN seconds or pass:N");
  app.add_option("--wav", headless.wavPath, "headless: the speaker as a 48 kHz WAV");
  app.add_option("--tone-log", headless.toneLogPath, "headless: every entry the player takes");
  app.add_option("--trace", headless.tracePath, "headless: one line per card event");
  app.add_option("--text-dump", headless.textDumpPath, "headless: the text screen at exit");
  app.add_flag("--no-mouse", headless.noMouse, "headless: the pointer driver answers 0");
  app.add_option("--clock", clock, "headless: time of day at start, HH:MM:SS.cc");
  CLI11_PARSE(app, argc, argv);

  try {
    card.picturePath = picture.empty() ? findPicture() : picture;
    std::unique_ptr<xmas::Platform> platform;
    if (headlessMode) {
      // SIGINT, SIGTERM and SIGHUP are noted, and the run ends at its next step with 128 + the
      // signal and its outputs completed. The window keeps SDL's own handlers, which turn them
      // into a quit event, until its backend looks at the noted signal too.
      xmas::installStopSignals();
      for (const std::string& shot : shots) headless.shots.push_back(xmas::parseShotSpec(shot));
      if (!clock.empty()) headless.clock = parseClock(clock);
      platform = xmas::makeHeadlessPlatform(headless);
    } else {
      platform = xmas::makeSdlPlatform(window);
    }
    return runCardOn(*platform, card);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xmascard: %s\n", e.what());
    return 2;
  }
}
