// The card under faults, as a user meets them: stop signals, a FIFO nobody writes, an endless
// device as the picture, an output that cannot be written, bad options.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/card_runner.h"
#include "io/wav_file.h"

namespace xmas::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the built card as a separate process under a fault and checks its exit status, its error
// text and the files it leaves. Each test works in its own emptied folder. Where the test must
// signal or measure a running card it uses startCard, usually followed by statusWithin; where the
// run ends by itself it uses shell. Both send standard error to err.txt in that folder, so a later
// run there replaces the text of the one before. While a run is going its outputs have names
// starting with a dot, so hiddenFiles shows both that a run has begun and that it left nothing
// unfinished.
const std::string CARD = std::string(XMAS_BINARY_DIR) + "/xmascard";
// Both paths have to be absolute, since startCard and shell change into the test's folder before
// they use them.
const std::string PICTURE = std::string(XMAS_BINARY_DIR) + "/xmas.ddr";

// Removing the old folder first matters: outputs or temporaries of an earlier test run would
// otherwise satisfy or spoil the checks. Two tests must not share a name, as they may run side by
// side.
fs::path freshFolder(const std::string& name) {
  const fs::path dir = fs::path(XMAS_BINARY_DIR) / "e2e-runs" / ("faults-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Files whose names start with a dot: the outputs' temporary names.
std::vector<std::string> hiddenFiles(const fs::path& dir) {
  // The order of a directory listing is unspecified, so callers compare the result with an empty
  // list, count it or test each name, but never rely on positions.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().string());
  return names;
}

// The card started in dir with the arguments, stderr to err.txt.
pid_t startCard(const fs::path& dir, const std::vector<std::string>& arguments) {
  // The card is started without a shell between, so the returned pid is the card's own: signals
  // reach it directly and the pid can be looked for in the names of its temporaries.
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must leave through execv or _exit and never return into the test program, where it
    // would go on running tests as a second copy. _exit also skips flushing the output buffers
    // copied from the parent. The three codes tell which step failed.
    if (chdir(dir.c_str()) != 0) _exit(120);
    if (!freopen("err.txt", "w", stderr)) _exit(121);
    // execv wants pointers to non-const characters and a null pointer at the end. The pointers
    // lead into CARD and the caller's strings, which stay alive until the call.
    std::vector<char*> argv{const_cast<char*>(CARD.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CARD.c_str(), argv.data());
    _exit(122);
  }
  return pid;
}

// The exit status, or -1 (and the card killed) when it has not ended within the seconds.
int statusWithin(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int raw = 0;
  // With WNOHANG the result is 0 as long as the card runs. The call that sees the end also reaps
  // the process, so statusWithin may be used once for each pid.
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait may block, because SIGKILL cannot be caught; it keeps the killed card from
      // staying behind as a zombie.
      waitpid(pid, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Death by a signal gives -1 as well. A 130 or 143 in the tests therefore means that the card
  // handled the signal and exited by itself with 128 plus its number.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct ShellRun {
  int status = -1;
  std::string err;
};

// The redirections are appended to the end of the command, so in a pipeline or a list they apply
// to the last program, whose status is also the one returned.
ShellRun shell(const fs::path& dir, const std::string& command) {
  const std::string full = "cd '" + dir.string() + "' && " + command + " 2>err.txt >/dev/null";
  const int raw = std::system(full.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "err.txt")};
}

// A final newline adds no empty line, but a leading one does: "\nabc\n" gives "" and "abc". An
// empty text gives no lines, so callers check the count before they index.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Faults, AStopSignalCompletesTheOutputsWrittenSoFar) {
  const fs::path dir = freshFolder("sigint");
  const pid_t pid =
      startCard(dir, {"--headless", "--picture", PICTURE, "--until", "100000", "--wav", "card.wav",
                      "--tone-log", "tones.csv", "--trace", "trace.txt"});
  // Until the run is well under way: the trace has lines in its temporary file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool going = false;
  // The size in bytes stands for progress: the check further down for an event after 2.0 s needs
  // the run to have come that far before the signal.
  while (!going && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : hiddenFiles(dir))
      if (name.find("trace") != std::string::npos && fs::file_size(name) > 2000) going = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(going);
  kill(pid, SIGINT);
  // 128 + 2, the number of SIGINT.
  EXPECT_EQ(statusWithin(pid, 20), 130);
  EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});

  const WavSound sound = readWav16((dir / "card.wav").string());
  EXPECT_EQ(sound.sampleRate, 48000);
  // A 44-byte header and two bytes a sample: one second at 48000 samples gives 96044 bytes. A
  // header left over from the start of the run would not agree with the length.
  EXPECT_EQ(fs::file_size(dir / "card.wav"), 44 + 2 * sound.samples.size());  // header true
  const std::string trace = slurp(dir / "trace.txt");
  const std::string tones = slurp(dir / "tones.csv");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  EXPECT_EQ(tones.back(), '\n');
  EXPECT_EQ(tones.rfind("tick,counted,ticks,divisor\n", 0), 0u);
  // The sound covers the run up to its last traced event, and the tone log as far.
  const std::vector<std::string> lines = linesOf(trace);
  // stod reads the number at the start of the line and stops at the space after it, so this is the
  // time of the last event.
  const double lastEvent = std::stod(lines.back());
  const double seconds = static_cast<double>(sound.samples.size()) / 48000;
  EXPECT_GT(lastEvent, 2.0);
  EXPECT_GE(seconds, lastEvent);
  EXPECT_LT(seconds, lastEvent + 1.0);
  const std::vector<std::string> toneLines = linesOf(tones);
  // The first column is the tick, and one tick lasts 2048 / 1193180 s, about 1.716 ms: tick 1165
  // lies at about 2.0 s.
  const double lastTone = std::stod(toneLines.back()) * 2048 / 1193180;
  // The last tone row may be up to 2 s older than the last event, but it may not lie beyond the
  // end of the sound.
  EXPECT_GT(lastTone, lastEvent - 2.0);
  EXPECT_LE(lastTone, seconds);
}

// True once the process has its own SIGTERM handler: from then on, its start-up is the card's.
bool catchesSigterm(pid_t pid) {
  // SigCgt is a hexadecimal mask of the caught signals in which signal n has bit n - 1. SIGTERM is
  // 15, so bit 14, or 0x4000, is tested. A process already gone has no status file and gives
  // false.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
  }
  return false;
}

TEST(Faults, APictureFifoWithoutAWriterEndsOnSigterm) {
  const fs::path dir = freshFolder("fifo");
  // Opening a FIFO for reading blocks until somebody opens it for writing, which nobody does here.
  ASSERT_EQ(mkfifo((dir / "picture.ddr").c_str(), 0600), 0);
  const pid_t pid = startCard(dir, {"--headless", "--picture", "picture.ddr", "--until", "30"});
  // On a loaded machine the start-up alone can take longer than any fixed wait: first the
  // card's own handler, then a while waiting on the FIFO.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!catchesSigterm(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int raw = 0;
  // A result of 0 means the card is still running, so the status checked below comes from the
  // signal and not from an earlier failure.
  ASSERT_EQ(waitpid(pid, &raw, WNOHANG), 0) << "ended before the signal";
  kill(pid, SIGTERM);
  EXPECT_EQ(statusWithin(pid, 5), 143);
}

TEST(Faults, APictureThroughAPipeLoadsAsFromTheFile) {
  const fs::path dir = freshFolder("pipe");
  // The text begins with the quote that closes the program's path and ends where the name of the
  // shot follows.
  const std::string run = "' --headless --until 3 --shot 3=";
  EXPECT_EQ(
      shell(dir, "cat '" + PICTURE + "' | '" + CARD + run + "pipe.png --picture /dev/stdin").status,
      0);
  EXPECT_EQ(shell(dir, "'" + CARD + run + "file.png --picture '" + PICTURE + "'").status, 0);
  const std::string shot = slurp(dir / "file.png");
  // Two missing files would both read as empty and compare equal, so the shot has to have real
  // content first.
  EXPECT_GT(shot.size(), 1000u);
  EXPECT_EQ(slurp(dir / "pipe.png"), shot);
}

TEST(Faults, AnEndlessPictureStopsAtTheFileLimit) {
  const fs::path dir = freshFolder("zero");
  const ShellRun run = shell(dir, "'" + CARD + "' --headless --picture /dev/zero --until 30");
  EXPECT_EQ(run.status, 7);
  const std::vector<std::string> lines = linesOf(run.err);
  ASSERT_EQ(lines.size(), 4u) << run.err;
  EXPECT_EQ(lines[1].rfind("Out of memory in module ", 0), 0u);
  EXPECT_EQ(lines[3], "xmascard: the picture file is longer than the limit of 16 MiB");
}

TEST(Faults, AFileErrorNamesTheFileAndTheReason) {
  const fs::path dir = freshFolder("reason");
  // The eight bytes of the PNG signature alone, enough for the card to tell an image. The
  // temporary stream is closed at the end of this statement, so the file is complete before the
  // card opens it.
  std::ofstream(dir / "photo.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
  // The system gives the same reason for the first two, yet the status differs: 53 when the file
  // is missing from a folder that exists, 76 when the folder itself is missing. A folder given as
  // the picture counts as 53.
  const struct {
    std::string picture;
    int status;
    std::string report;
    std::string detail;
  } cases[] = {
      {"none.ddr", 53, "File not found", "xmascard: none.ddr: No such file or directory"},
      {"nowhere/xmas.ddr", 76, "Path not found",
       "xmascard: nowhere/xmas.ddr: No such file or directory"},
      {".", 53, "File not found", "xmascard: .: Is a directory"},
      {"photo.png", 5, "Illegal function call",
       "xmascard: photo.png is an image, not a picture file: make one with xmascard-picture "
       "encode IMAGE OUT.ddr"},
  };
  for (const auto& c : cases) {
    const ShellRun run =
        shell(dir, "'" + CARD + "' --headless --until 3 --picture '" + c.picture + "'");
    EXPECT_EQ(run.status, c.status) << c.picture;
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 4u) << run.err;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind(c.report + " in module ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "Hit any key to return to system");
    EXPECT_EQ(lines[3], c.detail);
  }
}

TEST(Faults, AShotThatCannotBeWrittenLeavesTheFileThereAlone) {
  const fs::path dir = freshFolder("shot");
  std::ofstream(dir / "keep.png") << "precious";
  // A file size limit makes every write past 4 KiB fail, as a full disk would.
  const ShellRun run =
      shell(dir, "trap '' XFSZ; ulimit -f 4; exec '" + CARD + "' --headless --until 5 --picture '" +
                     PICTURE + "' --shot 4=keep.png --trace trace.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "xmascard: cannot write keep.png: File too large\n");
  EXPECT_EQ(slurp(dir / "keep.png"), "precious");
  EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
  // The other outputs are completed.
  EXPECT_NE(slurp(dir / "trace.txt").find(" pass 1\n"), std::string::npos);

  // A device is written in place, never replaced.
  const ShellRun full = shell(
      dir, "'" + CARD + "' --headless --until 5 --picture '" + PICTURE + "' --shot 4=/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "xmascard: cannot write /dev/full: No space left on device\n");
  // If a finished file had been renamed over the device, this name would now be a regular file.
  struct stat status {};
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// An output named by a link to a device goes to the device, video too: /dev/null takes it all
// and /dev/full says it has no room, naming the link and where it leads.
TEST(Faults, AnOutputThatIsALinkToADeviceSaysWhatTheDeviceSaid) {
  const fs::path dir = freshFolder("device-links");
  struct Case {
    std::string option;
    std::string name;
  };
  const std::vector<Case> cases = {{"--wav", "card.wav"},
                                   {"--shot 1=", "shot.png"},
                                   {"--trace", "trace.txt"},
                                   {"--video", "card.webm"},
                                   {"--video", "card.mp4"}};
  for (const Case& c : cases) {
    for (const std::string device : {"/dev/null", "/dev/full"}) {
      // This removes the link of the previous round and not the device it leads to.
      fs::remove(dir / c.name);
      fs::create_symlink(device, dir / c.name);
      // A shot takes its file right after the equals sign, as "--shot 1=shot.png"; the other
      // options need a space, as "--wav card.wav".
      const std::string option =
          c.option.back() == '=' ? c.option + c.name : c.option + " " + c.name;
      const ShellRun run =
          shell(dir, "'" + CARD + "' --headless --until 1.5 --picture '" + PICTURE + "' " + option);
      if (device == "/dev/null") {
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      } else {
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find("xmascard: cannot write " + c.name +
                               " (a link to /dev/full): No space left on device"),
                  std::string::npos)
            << c.name << ": " << run.err;
      }
      EXPECT_EQ(run.err.find("No such file"), std::string::npos) << c.name;
      // is_symlink looks at the link itself without following it, so it fails if an ordinary file
      // has taken the link's place.
      EXPECT_TRUE(fs::is_symlink(dir / c.name)) << c.name;
      EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{}) << c.name;
    }
  }
}

TEST(Faults, TheClockTakesExactlyTwoDigitsAField) {
  const fs::path dir = freshFolder("clock");
  for (const char* good : {"00:00:00.00", "23:59:59.99", "12:00:00.50"}) {
    EXPECT_EQ(
        shell(dir, "'" + CARD + "' --headless --no-mouse --until 0.1 --clock " + std::string(good))
            .status,
        0)
        << good;
  }
  for (const char* bad : {"12:00:00.5", "12:00:00.500", "+1:00:00.00", " 1:00:00.00", "1:00:00.00",
                          "24:00:00.00", "12:60:00.00", "12-00-00.00", "12:00:0 .00"}) {
    // The bad values are quoted because two of them hold a space; unquoted, the shell would change
    // or split them before the card saw them.
    const ShellRun run = shell(
        dir, "'" + CARD + "' --headless --no-mouse --until 0.1 --clock '" + std::string(bad) + "'");
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("HH:MM:SS.cc"), std::string::npos) << bad;
  }
}

// Until a hidden file whose name holds `part` is there (a run's temporary), at most 20 s.
bool waitForTemporary(const fs::path& dir, const std::string& part) {
  // The temporary's presence shows that the run has opened that output. The result is false at the
  // deadline, so callers have to assert it before they send a signal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : hiddenFiles(dir))
      if (name.find(part) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The outputs of a run stopped before the card got going: each one there and whole.
void expectCompleteOutputs(const fs::path& dir) {
  // Such a run may have traced nothing, so the trace only has to exist. The tone log needs at
  // least its heading, and a sound without samples must be exactly the 44 bytes of its header.
  EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(dir / "trace.txt"));
  EXPECT_EQ(slurp(dir / "tones.csv").rfind("tick,counted,ticks,divisor\n", 0), 0u);
  const WavSound sound = readWav16((dir / "card.wav").string());
  EXPECT_EQ(sound.sampleRate, 48000);
  EXPECT_EQ(fs::file_size(dir / "card.wav"), 44 + 2 * sound.samples.size());
}

// expectCompleteOutputs looks for these file names, and the test of killed runs counts three
// temporaries, one for each output here.
const std::vector<std::string> OUTPUTS = {"--wav",     "card.wav", "--tone-log",
                                          "tones.csv", "--trace",  "trace.txt"};

std::vector<std::string> withOutputs(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), OUTPUTS.begin(), OUTPUTS.end());
  return arguments;
}

TEST(Faults, AStopSignalWhileTheScriptWaitsOnAFifoCompletesTheOutputs) {
  const fs::path dir = freshFolder("script-fifo");
  ASSERT_EQ(mkfifo((dir / "script.txt").c_str(), 0600), 0);
  const pid_t pid = startCard(dir, withOutputs({"--headless", "--picture", PICTURE, "--until", "30",
                                                "--input", "script.txt"}));
  ASSERT_TRUE(waitForTemporary(dir, "trace"));
  // The trace's temporary only shows that the outputs are open; the pause gives the card time to
  // reach the FIFO and wait there.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  EXPECT_EQ(statusWithin(pid, 5), 143);
  expectCompleteOutputs(dir);
}

TEST(Faults, AStopSignalAtTheVeryStartCompletesTheOutputs) {
  const fs::path dir = freshFolder("start-signal");
  const pid_t pid =
      startCard(dir, withOutputs({"--headless", "--picture", PICTURE, "--until", "30"}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Only the handler is waited for, not the outputs, so the signal can arrive before they are
  // open; they must be complete even then.
  while (!catchesSigterm(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  kill(pid, SIGTERM);
  EXPECT_EQ(statusWithin(pid, 5), 143);
  expectCompleteOutputs(dir);
}

TEST(Faults, KilledRunsLeaveNoTemporaryForTheNextRunOfTheSameOutputs) {
  const fs::path dir = freshFolder("stale");
  const std::vector<std::string> run =
      withOutputs({"--headless", "--picture", PICTURE, "--until", "100000"});
  pid_t killed = 0;
  for (int i = 0; i < 3; ++i) {
    killed = startCard(dir, run);
    // The temporary's name holds the pid of its run, which tells this run's file from one left by
    // the run before. Its appearance stands for all three outputs, as the count below expects the
    // others to be there too.
    ASSERT_TRUE(waitForTemporary(dir, "trace.txt." + std::to_string(killed)));
    kill(killed, SIGKILL);
    // SIGKILL gives the card no chance to clean up, so its temporaries stay; -1 is the status of a
    // process ended by a signal.
    EXPECT_EQ(statusWithin(killed, 5), -1);
  }
  // Each run removed what the one killed before it left.
  const std::vector<std::string> stale = hiddenFiles(dir);
  // With pids 501, 502 and 503, nine temporaries were made, and only the three holding ".503." may
  // be left.
  EXPECT_EQ(stale.size(), 3u);
  for (const std::string& name : stale)
    EXPECT_NE(name.find("." + std::to_string(killed) + "."), std::string::npos) << name;
  // A run still going keeps its temporaries while another run writes the same outputs.
  const pid_t live = startCard(dir, run);
  ASSERT_TRUE(waitForTemporary(dir, "trace.txt." + std::to_string(live)));
  const ShellRun complete =
      shell(dir, "'" + CARD + "' --headless --until 1 --picture '" + PICTURE +
                     "' --wav card.wav --tone-log tones.csv --trace trace.txt");
  EXPECT_EQ(complete.status, 0) << complete.err;
  const std::vector<std::string> left = hiddenFiles(dir);
  EXPECT_EQ(left.size(), 3u);
  // The dots around the pid keep a short number from matching inside a longer one, as 50 would in
  // 501.
  for (const std::string& name : left)
    EXPECT_NE(name.find("." + std::to_string(live) + "."), std::string::npos) << name;
  kill(live, SIGINT);
  EXPECT_EQ(statusWithin(live, 10), 130);
  EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
}

TEST(Faults, TwoNamesOfOneFileAreRefused) {
  const fs::path dir = freshFolder("links");
  std::ofstream(dir / "a.txt") << "kept";
  fs::create_symlink("a.txt", dir / "soft.txt");
  fs::create_hard_link(dir / "a.txt", dir / "hard.txt");
  // The folder has to exist, since the system looks up "sub" before it follows the ".." after it.
  fs::create_directory(dir / "sub");
  for (const char* other : {"soft.txt", "hard.txt", "sub/../a.txt"}) {
    const ShellRun run = shell(dir, "'" + CARD + "' --headless --until 1 --picture '" + PICTURE +
                                        "' --trace a.txt --tone-log " + other);
    EXPECT_EQ(run.status, 2) << other;
    EXPECT_NE(run.err.find("the same file"), std::string::npos) << run.err;
  }
  // The refusal must come before any output is opened for writing, or the old text would be gone.
  EXPECT_EQ(slurp(dir / "a.txt"), "kept");
}

TEST(Faults, AMissingShotFolderIsFoundAtTheStart) {
  const fs::path dir = freshFolder("shot-folder");
  const ShellRun run = shell(dir, "'" + CARD + "' --headless --until 60 --picture '" + PICTURE +
                                      "' --trace trace.txt --shot 50=missing/late.png");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "xmascard: cannot write missing/late.png: No such file or directory\n");
  // Found at the start, not when the shot falls due: a run that had begun would have put its
  // trace in place.
  EXPECT_FALSE(fs::exists(dir / "trace.txt"));
}

TEST(Faults, ALinkLoopIsNeverReplaced) {
  const fs::path dir = freshFolder("loop");
  // The link names itself, so following it never reaches a file and the system reports an error.
  // Only the start of the message is compared, up to where the reason begins.
  fs::create_symlink("loop.txt", dir / "loop.txt");
  const ShellRun run = shell(
      dir, "'" + CARD + "' --headless --until 1 --picture '" + PICTURE + "' --trace loop.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot write loop.txt: "), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir / "loop.txt"));
  EXPECT_EQ(fs::read_symlink(dir / "loop.txt"), "loop.txt");
  EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
}

TEST(Faults, AnEndlessInputScriptIsRefusedQuicklyInLittleMemory) {
  const fs::path dir = freshFolder("endless-script");
  const pid_t pid =
      startCard(dir, {"--headless", "--picture", PICTURE, "--until", "30", "--input", "/dev/zero"});
  int raw = 0;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  pid_t ended = 0;
  // wait4 is used in place of statusWithin because it also hands over the resource usage of the
  // process it reaps.
  while ((ended = wait4(pid, &raw, WNOHANG, &usage)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // FAIL leaves the test at once, so the card has to be killed and reaped before it.
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    FAIL() << "not refused within 5 s";
  }
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  // The limit is 100 MiB for the whole process, so an attempt to read the endless script into
  // memory shows up here.
  EXPECT_LT(usage.ru_maxrss, 100 * 1024);  // kilobytes
  EXPECT_EQ(slurp(dir / "err.txt"), "xmascard: /dev/zero is longer than the limit of 1 MiB\n");
}

}  // namespace
}  // namespace xmas::e2e
