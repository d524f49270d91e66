#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace xmas {

namespace {

// HH:MM:SS.cc
TimeOfDay parseClock(const std::string& text) {
  unsigned h = 0, m = 0, sec = 0, c = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &sec, &c, &tail) != 4 || h > 23 ||
      m > 59 || sec > 59 || c > 99) {
    throw std::invalid_argument("--clock wants HH:MM:SS.cc, not \"" + text + "\"");
  }
  return {static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(sec),
          static_cast<uint8_t>(c)};
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& line) {
  CLI::App app{"An animated Christmas greeting card: snow, carols and a menu.", "xmascard"};
  CardOptions& card = line.card;
  SdlOptions& window = line.window;
  HeadlessOptions& headless = line.headless;
  std::vector<std::string> shots;
  std::string clock;

  app.add_flag("--fullscreen", window.fullscreen, "start full screen");
  app.add_option("--fps", card.passesPerSecond, "snow passes per second (0 = unpaced)")
      ->check(CLI::Range(0, 1000));
  app.add_flag("--mute", window.mute, "no sound; the music still runs");
  app.add_option("--picture", line.picture, "another picture file than xmas.ddr");
  app.add_flag("--headless", line.headlessMode,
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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  try {
    for (const std::string& shot : shots) headless.shots.push_back(parseShotSpec(shot));
    if (!clock.empty()) headless.clock = parseClock(clock);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xmascard: %s\n", e.what());
    return 2;
  }
  return std::nullopt;
}

}  // namespace xmas
