/*
 * Turns argv into a filled CommandLine, or throws. CLI11 writes plain values straight into `line`,
 * while shots, clock, rates, title time, video size and quality land in local strings first and
 * are converted after the parse. Checks across options come next, then the test for outputs that
 * share a file, and last the test of the output folders. A wrong option leaves as a UsageError
 * pointing to --help whichever step found it; a folder problem leaves as an OutputError without
 * that pointer.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <vector>

#include "app/title_screen.h"
#include "arithmetic/numbers.h"
#include "capture/video_options.h"
#include "common/errors.h"
#include "io/output_names.h"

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
2 for a usage error or an output that cannot be written; 66 when the input script
cannot be read; 69 when this machine lacks what the run needs (a video encoder it has or
can open, a window); 130 or 143 after SIGINT or SIGTERM; otherwise the number of the card's
fatal error (53 when the picture file is missing).)";

// Card seconds as the headless card takes them, said as a range when out of it.
const CLI::Validator CARD_SECONDS(
    [](std::string& text) -> std::string {
      // CLI11 takes a returned text as the refusal and an empty one as acceptance, so both kinds
      // of bad value come back as strings and no UsageError passes through the parser.
      const std::optional<double> seconds = readNumber(text);
      if (!seconds) return "wants seconds of card time, not " + text;
      try {
        checkUntil(*seconds);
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
  // The length is tested first: it makes the fixed positions here, and the digit pairs read below
  // up to index 10, safe to index.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') throw bad();
  const auto field = [&](size_t at) {
    const char tens = text[at];
    const char ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') throw bad();
    // In "12:34:56.78" the field at 3 has tens '3' and ones '4', giving 3 * 10 + 4 = 34.
    return static_cast<unsigned>((tens - '0') * 10 + (ones - '0'));
  };
  const TimeOfDay time{static_cast<uint8_t>(field(0)), static_cast<uint8_t>(field(3)),
                       static_cast<uint8_t>(field(6)), static_cast<uint8_t>(field(9))};
  // The digit test lets through anything from 00 to 99, such as an hour of 99, so the range of
  // each field is a separate question from the shape.
  checkClock(time);
  return time;
}

// A wrong option: its line points to --help.
[[noreturn]] void wrongOption(const std::string& message) {
  // The Pointed mark also tells the catch in parseCommandLine that this error is finished and can
  // pass unchanged.
  throw UsageError(message, HostError::Help::Pointed);
}

// A card's number as the page's address reads it too: the same reading, the same range.
double readCardNumber(const NumberOption& number, const std::string& text) {
  // An empty optional means the text was refused. wrongOption is [[noreturn]], so the function
  // needs no return after it.
  if (const std::optional<double> value = number.read(text)) return *value;
  wrongOption("--" + number.wants() + ", not \"" + text + "\"");
}

// The headless card's options: without --headless nothing would honour them.
struct HeadlessOnly {
  std::vector<CLI::Option*> options;
  // Sets the help heading and remembers the option in one step, so an option listed under that
  // heading is also one checkCombinations refuses without --headless. The pointers belong to the
  // CLI::App and are good only while it lives.
  void add(CLI::Option* option) {
    option->group("The headless card (with --headless)");
    options.push_back(option);
  }
};

// Every option given is honoured by the card that runs, or the run is refused.
void checkCombinations(const CommandLine& line, const HeadlessOnly& headlessOnly,
                       const CLI::App& app) {
  // count() is how often the option was typed, so a default such as --until's 60 seconds does not
  // trip this test.
  if (!line.headlessMode) {
    for (const CLI::Option* option : headlessOnly.options)
      if (option->count() > 0) wrongOption(option->get_name() + " works only with --headless");
  }
  // These three have defaults too, so again only being typed counts. Without --headless the loop
  // above has already refused them, and the user hears of that first.
  for (const char* name : {"--video-size", "--video-fps", "--video-quality"})
    if (app.count(name) > 0 && app.count("--video") == 0)
      wrongOption(std::string(name) + " works only with --video");
  // An empty path elsewhere means "not asked for", so an option given with an empty value would be
  // dropped silently if it were not refused here.
  for (const char* name :
       {"--picture", "--input", "--wav", "--tone-log", "--trace", "--text-dump", "--video"})
    if (app.count(name) > 0 && app.get_option(name)->as<std::string>().empty())
      wrongOption(std::string(name) + " wants a file name");
  if (!line.videoPath.empty() && line.headless.until <= 0)
    wrongOption("--video needs --until above 0: a video has at least a frame");
}

}  // namespace

// Empty paths are skipped as outputs not asked for. Shots are read from their parsed form, so
// parseCommandLine must fill headless.shots before it calls this.
std::vector<NamedOutput> outputsOf(const CommandLine& line) {
  std::vector<NamedOutput> outputs;
  const auto add = [&outputs](std::string option, const std::string& path) {
    if (!path.empty()) outputs.push_back({std::move(option), path});
  };
  for (const ShotSpec& shot : line.headless.shots) add("--shot", shot.path);
  add("--wav", line.headless.wavPath);
  add("--tone-log", line.headless.toneLogPath);
  add("--trace", line.headless.tracePath);
  add("--text-dump", line.headless.textDumpPath);
  add("--video", line.videoPath);
  return outputs;
}

// Fields are written into `line` as the parse goes, so after a throw it may be partly filled and
// should not be used.
std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& line) {
  CLI::App app{"An animated Christmas greeting card: snow, carols and a menu.", "xmascard"};
  app.set_version_flag("--version", "xmascard " XMAS_VERSION,
                       "print \"xmascard " XMAS_VERSION "\" and end");
  app.set_help_flag("--help,-h", "print this help and end");
  app.footer(HELP_FOOTER);
  CardOptions& card = line.card;
  SdlOptions& window = line.window;
  HeadlessOptions& headless = line.headless;
  // Being a vector, this keeps every --shot in the order given instead of one value.
  std::vector<std::string> shots;
  std::string clock;
  // Holds the default as text, so parseVideoSize handles it the same way as a size the user typed.
  std::string videoSize = "960x720";

  // The help shows each value as a word of its own ("N", "FILE"), never the parser's types.
  app.add_flag("--fullscreen", window.fullscreen, "start full screen");
  // Kept as text, and read only if the option was given; otherwise card.passesPerSecond keeps the
  // value it came with.
  std::string passesPerSecond;
  CLI::Option* passesOption =
      app.add_option("--fps", passesPerSecond,
                     "snow passes per second (default 30; 0 = as fast as the machine goes)")
          ->option_text("N");
  app.add_flag("--mute", window.mute, "no sound; the music still runs");
  app.add_option("--picture", line.picture, "another picture file than xmas.ddr")
      ->option_text("FILE");
  app.add_option("--greeting", card.greeting,
                 "the title's first line (default \"Merry Christmas\")")
      ->option_text("TEXT");
  app.add_option("--from", card.from, "the title's second line (default \"From Velmontra Labs!\")")
      ->option_text("TEXT");
  std::string titleSeconds;
  CLI::Option* titleSecondsOption =
      app.add_option("--title-seconds", titleSeconds,
                     "how long the title stays at least, 0..60 (default 5 with --greeting or "
                     "--from, else the card's own timing)")
          ->option_text("S");
  // Added to the app directly and not through HeadlessOnly, so a run with a window accepts it as
  // well.
  app.add_option("--trace", headless.tracePath,
                 "one line per card event with its time: pass, menu, choice, phrase")
      ->option_text("FILE");
  app.add_flag("--headless", line.headlessMode,
               "no window and no sound device: a virtual clock, scripted input, file outputs");
  HeadlessOnly only;
  only.add(
      app.add_option("--until", headless.until, "end after T seconds of card time (default 60)")
          ->option_text("T")
          ->check(CARD_SECONDS));
  only.add(app.add_option("--input", headless.inputScript,
                          "the scripted input: a line an event, TIME ACTION ARGS")
               ->option_text("FILE"));
  only.add(app.add_option("--shot", shots,
                          "save the shown page as a PNG; WHEN is seconds (2.5) or pass:N; "
                          "repeatable")
               ->option_text("WHEN=FILE.png"));
  only.add(app.add_option("--wav", headless.wavPath, "the speaker as a 48 kHz mono 16-bit WAV")
               ->option_text("FILE"));
  only.add(app.add_option("--tone-log", headless.toneLogPath,
                          "CSV tick,counted,ticks,divisor: a row per entry the player takes")
               ->option_text("FILE"));
  only.add(app.add_option("--text-dump", headless.textDumpPath,
                          "the 80 x 25 text screen at exit, then its attribute bytes in hex")
               ->option_text("FILE"));
  only.add(app.add_flag("--no-mouse", headless.noMouse, "the pointer driver answers 0 at reset"));
  only.add(app.add_option("--clock", clock, "time of day at start (default 12:00:00.00)")
               ->option_text("HH:MM:SS.cc"));
  only.add(app.add_option("--video", line.videoPath,
                          "the run as a video: .mp4 (H.264 + AAC) or .webm (VP9 + Opus)")
               ->option_text("FILE"));
  only.add(app.add_option("--video-size", videoSize,
                          "the video's size, 320x240 to 3840x2160 (default 960x720); other "
                          "shapes than 4:3 show the card on black bars")
               ->option_text("WxH"));
  // Unlike the size and quality, this number is converted and range-checked inside app.parse, so a
  // bad one is reported from the first catch below.
  only.add(app.add_option("--video-fps", line.videoFps,
                          "the video's frames per second, 1..60 (default 30); the snow keeps "
                          "--fps")
               ->option_text("N")
               ->check(CLI::Range(1, MOST_VIDEO_FPS).description("")));
  std::string videoQuality = "standard";
  only.add(app.add_option("--video-quality", videoQuality,
                          "small, standard (the default) or high: smaller files or sharper")
               ->option_text("Q"));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too, with exit code 0; app.exit prints their text and
    // returns that 0, which becomes the status to end with.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    wrongOption(e.what());
  }
  // A build without a part refuses what only that part can do, naming the build option.
  if (!XMAS_HAS_WINDOW && !line.headlessMode)
    wrongOption("this build has no window (XMAS_WINDOW=OFF): run it with --headless");
  // An empty name given to --video passes here and is refused later by checkCombinations.
  if (!XMAS_HAS_VIDEO && !line.videoPath.empty())
    wrongOption("--video needs a build with XMAS_VIDEO=ON (libav*); this one has none");
  try {
    if (passesOption->count() > 0)
      card.passesPerSecond = static_cast<int>(readCardNumber(PASSES_PER_SECOND, passesPerSecond));
    if (titleSecondsOption->count() > 0)
      card.titleSeconds = static_cast<float>(readCardNumber(TITLE_SECONDS, titleSeconds));
    checkCombinations(line, only, app);
    // Must come before checkDistinctOutputs, which would otherwise not see the shot files.
    for (const std::string& shot : shots) headless.shots.push_back(parseShotSpec(shot));
    if (!clock.empty()) headless.clock = parseClock(clock);
    checkTitleLines(card);
    // Size and quality are converted only for a run with a video; otherwise `line` keeps its own
    // defaults for them.
    if (!line.videoPath.empty()) {
      checkVideoName(line.videoPath);
      parseVideoSize(videoSize, line.videoWidth, line.videoHeight);
      line.videoQuality = parseVideoQuality(videoQuality);
      // --fps 0, as fast as the machine goes, is fine without a video but refused with one.
      if (card.passesPerSecond < 1) wrongOption("--video needs --fps from 1");
    }
    checkDistinctOutputs(outputsOf(line));
  } catch (const UsageError& e) {
    // Errors from wrongOption already point to --help and go on as they are. Those from the other
    // checks, such as parseClock, are rebuilt with the same message plus the pointer.
    if (e.pointsToHelp()) throw;
    wrongOption(e.what());
  }
  // Headless, muting silences what the run records: the WAV and the video's sound.
  headless.mute = window.mute;
  // Every output's folder is there to write in now, not only when its turn comes.
  for (const NamedOutput& output : outputsOf(line)) {
    // This loop stays outside the try above because OutputError is a UsageError: caught there, it
    // would lose its type and gain a pointer to --help that does not help with a folder. An empty
    // reason means no problem was found.
    if (const std::string why = outputFolderProblem(output.path); !why.empty())
      throw OutputError("cannot write " + output.path + ": " + why);
  }
  return std::nullopt;
}

}  // namespace xmas
