#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "app/title_screen.h"
#include "capture/video_options.h"

namespace xmas {

namespace {

// Keys, picture places and exit statuses: what a user of the window needs beyond the options.
constexpr const char* HELP_FOOTER = R"(
Keys: moving the pointer or pressing any key opens the menu. In the menu, S stops the music,
R resumes it, X, Q or Enter ends the program and Esc closes the menu. F11 or Alt+Enter toggles
full screen at any time.

The picture is xmas.ddr, looked for in the current folder, then beside the program, then in
../share/xmascard/ from the program's real location, then in )" XMAS_DATA_DIR R"(.

Exit status: 0 at a normal end (EXIT PROGRAM, window closed, --until reached);
2 for a usage error or an output that cannot be written; 69 when this machine lacks what the
run needs (a video encoder, a window); 130 or 143 after SIGINT or SIGTERM; otherwise the number of the
card's fatal error (53 when the picture file is missing).)";

// Card seconds as the headless card takes them, said as a range when out of it.
const CLI::Validator CARD_SECONDS(
    [](std::string& text) -> std::string {
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0') return "wants seconds of card time, not " + text;
      try {
        checkUntil(seconds);
      } catch (const UsageError& e) {
        return e.what();
      }
      return {};
    },
    "SECONDS");

// Exactly HH:MM:SS.cc, two digits each: no signs, blanks or short fields.
TimeOfDay parseClock(const std::string& text) {
  const auto bad = [&text] {
    return UsageError("--clock wants HH:MM:SS.cc, two digits each, not \"" + text + "\"");
  };
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') throw bad();
  const auto field = [&](size_t at) {
    const char tens = text[at];
    const char ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') throw bad();
    return static_cast<unsigned>((tens - '0') * 10 + (ones - '0'));
  };
  const TimeOfDay time{static_cast<uint8_t>(field(0)), static_cast<uint8_t>(field(3)),
                       static_cast<uint8_t>(field(6)), static_cast<uint8_t>(field(9))};
  checkClock(time);
  return time;
}

int usageError(std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  std::fprintf(stderr, "xmascard: %s. Run with --help for the options.\n", message.c_str());
  return 2;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& line) {
  CLI::App app{"An animated Christmas greeting card: snow, carols and a menu.", "xmascard"};
  app.set_version_flag("--version", "xmascard " XMAS_VERSION);
  app.footer(HELP_FOOTER);
  CardOptions& card = line.card;
  SdlOptions& window = line.window;
  HeadlessOptions& headless = line.headless;
  std::vector<std::string> shots;
  std::string clock;
  std::string videoSize = "960x720";

  app.add_flag("--fullscreen", window.fullscreen, "start full screen");
  app.add_option("--fps", card.passesPerSecond, "snow passes per second (0 = unpaced)")
      ->check(CLI::Range(0, CardOptions::MAX_PASSES_PER_SECOND));
  app.add_flag("--mute", window.mute, "no sound; the music still runs");
  app.add_option("--picture", line.picture, "another picture file than xmas.ddr");
  app.add_option("--greeting", card.greeting,
                 "the title's first line instead of \"Merry Christmas\"");
  app.add_option("--from", card.from,
                 "the title's second line instead of \"From Velmontra Labs!\"");
  double titleSeconds = 0;
  CLI::Option* titleSecondsOption =
      app.add_option("--title-seconds", titleSeconds,
                     "how long the title stays at least, 0..60 (default 5 with --greeting or "
                     "--from, else the card's own timing)")
          ->check(CLI::Range(0.0, 60.0));
  app.add_flag("--headless", line.headlessMode,
               "no window and no sound device: a virtual clock, scripted input, file outputs");
  app.add_option("--until", headless.until, "headless: end after T seconds of card time")
      ->check(CARD_SECONDS);
  app.add_option("--input", headless.inputScript, "headless: the scripted input")
      ->check(CLI::ExistingFile);
  app.add_option("--shot", shots, "headless: WHEN=FILE.png, WHEN seconds or pass:N");
  app.add_option("--wav", headless.wavPath, "headless: the speaker as a 48 kHz WAV");
  app.add_option("--tone-log", headless.toneLogPath, "headless: every entry the player takes");
  app.add_option("--trace", headless.tracePath, "one line per card event, with its card time");
  app.add_option("--text-dump", headless.textDumpPath, "headless: the text screen at exit");
  app.add_flag("--no-mouse", headless.noMouse, "headless: the pointer driver answers 0");
  app.add_option("--clock", clock, "headless: time of day at start, HH:MM:SS.cc");
  app.add_option("--video", line.videoPath,
                 "headless: the run as .mp4 (H.264 + AAC) or .webm (VP9 + Opus)");
  app.add_option("--video-size", videoSize,
                 "headless: the video's size, 320x240 to 3840x2160 (default 960x720); other "
                 "shapes than 4:3 show the card on black bars");
  app.add_option("--video-fps", line.videoFps,
                 "headless: the video's frames per second, 1..60 (default 30); the snow keeps "
                 "--fps")
      ->check(CLI::Range(1, MOST_VIDEO_FPS));
  std::string videoQuality = "standard";
  app.add_option("--video-quality", videoQuality,
                 "headless: small, standard (the default) or high: smaller files or sharper");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return usageError(e.what());
  }
  // A build without a part refuses what only that part can do, naming the build option.
  if (!XMAS_HAS_WINDOW && !line.headlessMode)
    return usageError("this build has no window (XMAS_WINDOW=OFF): run it with --headless");
  if (!XMAS_HAS_VIDEO && !line.videoPath.empty())
    return usageError("--video needs a build with XMAS_VIDEO=ON (libav*); this one has none");
  try {
    for (const std::string& shot : shots) headless.shots.push_back(parseShotSpec(shot));
    if (!clock.empty()) headless.clock = parseClock(clock);
    checkTitleLines(card);
    if (titleSecondsOption->count() > 0) card.titleSeconds = static_cast<float>(titleSeconds);
    if (!line.videoPath.empty()) {
      if (!line.headlessMode) throw UsageError("--video needs --headless");
      checkVideoName(line.videoPath);
      parseVideoSize(videoSize, line.videoWidth, line.videoHeight);
      line.videoQuality = parseVideoQuality(videoQuality);
      if (card.passesPerSecond < 1) throw UsageError("--video needs --fps from 1");
    }
  } catch (const std::exception& e) {
    return usageError(e.what());
  }
  // Headless, muting silences what the run records: the WAV and the video's sound.
  headless.mute = window.mute;
  return std::nullopt;
}

}  // namespace xmas
