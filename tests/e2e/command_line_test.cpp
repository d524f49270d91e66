// The two programs' command lines as a user meets them: version, help and usage errors.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/card_runner.h"

namespace xmas::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the two built programs through the shell and checks their exit status, standard output and
// standard error. Every test goes through runProgram, which sends both streams to files in a
// folder named after the running test and reads them back, so it can only be called from inside a
// test. The parameterised suites give one argument string per case and apply the same checks to
// each. Texts are mostly searched for fragments, so the wording around them may change, while the
// version lines are compared whole.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Inside the
// unnamed namespace this hides the slurp declared in card_runner.h, so the calls here reach this
// one.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The arguments go into the shell line unquoted: the shell splits them at spaces, and a pair of
// single quotes in a case reaches the program as an empty argument.
ProgramRun runProgram(const std::string& program, const std::string& arguments) {
  // A folder of the test's own: ctest runs the tests side by side.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in their names, which would nest folders:
  // "BothPrograms/UsageError" with "EndsWithStatusTwoAndOneLine/0" becomes the single folder name
  // "BothPrograms_UsageError.EndsWithStatusTwoAndOneLine_0".
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  // The program's name as the last part keeps the two programs apart within one test. A second run
  // of the same program overwrites the first one's files, which were already read into its
  // ProgramRun.
  const fs::path dir = fs::path(XMAS_BINARY_DIR) / "e2e-runs" / "command-line" / name / program;
  fs::create_directories(dir);
  // Standard input is /dev/null, so a program that reads it meets the end at once instead of
  // waiting on a terminal.
  const std::string command = std::string(XMAS_BINARY_DIR) + "/" + program + " " + arguments +
                              " > " + (dir / "out").string() + " 2> " + (dir / "err").string() +
                              " < /dev/null";
  const int raw = std::system(command.c_str());
  ProgramRun run;
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
  // 512. Anything but a normal exit becomes -1, which no test expects.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(dir / "out");
  run.err = slurp(dir / "err");
  return run;
}

TEST(CommandLine, VersionNamesEachProgramAndTheRelease) {
  const ProgramRun card = runProgram("xmascard", "--version");
  EXPECT_EQ(card.status, 0);
  EXPECT_EQ(card.out, "xmascard 1.0.0\n");
  const ProgramRun tool = runProgram("xmascard-picture", "--version");
  EXPECT_EQ(tool.status, 0);
  EXPECT_EQ(tool.out, "xmascard-picture 1.0.0\n");
}

TEST(CommandLine, CardHelpTellsKeysPicturePlacesAndStatuses) {
  const ProgramRun run = runProgram("xmascard", "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.empty()) << run.err;
  // Each fragment must stand unbroken in the help, so a line wrap inside "current folder" would
  // fail this even with both words present.
  for (const char* told : {"--picture", "--headless", "--version", "pointer", "any key", "Esc",
                           "Enter", "F11", "Alt+Enter", "current folder", "beside the program",
                           "../share/xmascard/", "Exit status", "2 for a usage error"})
    EXPECT_NE(run.out.find(told), std::string::npos) << told;
}

TEST(CommandLine, ToolHelpTellsItsCommandsAndStatuses) {
  const ProgramRun run = runProgram("xmascard-picture", "--help");
  EXPECT_EQ(run.status, 0);
  for (const char* told : {"encode", "decode", "check", "Exit status", "2 for a usage error"})
    EXPECT_NE(run.out.find(told), std::string::npos) << told;
}

// The longest run of digits in the text: a range written out as a number has hundreds.
size_t longestDigitRun(const std::string& text) {
  // Any other character, a point or a sign included, starts the count again: "0 to 1000" gives 4,
  // and a text without digits gives 0.
  size_t longest = 0, run = 0;
  for (const char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

struct UsageCase {
  const char* program;
  const char* arguments;
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// Status 2, one line naming the program and pointing to --help, and a range said as a range.
TEST_P(UsageError, EndsWithStatusTwoAndOneLine) {
  const ProgramRun run = runProgram(GetParam().program, GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.empty()) << run.out;
  ASSERT_FALSE(run.err.empty());
  // The first newline is also the last character, so there is exactly one line. With an empty text
  // both sides would be npos and this would pass, which is why the assertion before it has to stop
  // the test.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(run.err.rfind(std::string(GetParam().program) + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("Run with --help"), std::string::npos) << run.err;
  // Ordinary limits such as 1000 stay well below 12 digits, while a bound near 1e300 written out
  // has about 300.
  EXPECT_LT(longestDigitRun(run.err), 12u) << run.err;
}

// Several cases name one file for two outputs; "x" and "./x" count as the same file although the
// texts differ. gtest numbers the cases by position, so inserting one renames those after it.
INSTANTIATE_TEST_SUITE_P(
    BothPrograms, UsageError,
    ::testing::Values(UsageCase{"xmascard", "--no-such-option"},
                      UsageCase{"xmascard", "--fps 2000"}, UsageCase{"xmascard", "--fps fast"},
                      UsageCase{"xmascard", "--headless --until -1"},
                      UsageCase{"xmascard", "--headless --until 1e300"},
                      UsageCase{"xmascard", "--headless --until nan"},
                      UsageCase{"xmascard", "--headless --shot later"},
                      UsageCase{"xmascard", "--headless --clock 25:00:00.00"},
                      UsageCase{"xmascard", "stray"},
                      UsageCase{"xmascard", "--headless --video-size 640x480"},
                      UsageCase{"xmascard", "--headless --video-fps 24"},
                      UsageCase{"xmascard", "--headless --video-quality high"},
                      UsageCase{"xmascard", "--headless --video ''"},
                      UsageCase{"xmascard", "--headless --wav ''"},
                      UsageCase{"xmascard", "--trace ''"}, UsageCase{"xmascard", "--picture ''"},
                      UsageCase{"xmascard", "--headless --until 0 --video a.mp4"},
                      UsageCase{"xmascard", "--headless --wav same.out --tone-log same.out"},
                      UsageCase{"xmascard", "--headless --wav w.wav --shot 2=w.wav"},
                      UsageCase{"xmascard", "--headless --trace x --tone-log ./x"},
                      UsageCase{"xmascard", "--headless --shot 1=a.png --shot pass:9=a.png"},
                      UsageCase{"xmascard-picture", ""}, UsageCase{"xmascard-picture", "paint"},
                      UsageCase{"xmascard-picture", "encode only-one.png"},
                      UsageCase{"xmascard-picture", "check a.ddr b.ddr"},
                      UsageCase{"xmascard-picture", "decode a.ddr b.png --no-such-option"}));

// An input script that cannot be read is no usage error: the status of an unreadable input,
// one line naming the file and the system's reason, and no pointer to --help.
TEST(UnreadableInput, EndsWithItsOwnStatusNamingTheFile) {
  // The first path does not exist; the second is a folder, which can be opened for reading but
  // gives an error when read. Both ways of failing must end alike.
  for (const char* path : {"/no/such/script", "/"}) {
    const ProgramRun run = runProgram("xmascard", std::string("--headless --input ") + path);
    EXPECT_EQ(run.status, 66) << path;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(
        run.err.rfind(std::string("xmascard: cannot read the input script ") + path + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find("--help"), std::string::npos) << run.err;
  }
}

// Refused before any window or display is opened: with no display at all the only line is the
// usage error naming --headless, not the window system's.
class HeadlessOnly : public ::testing::TestWithParam<const char*> {};

// The variables are removed from the test process itself, because the shell and the card inherit
// its environment. They stay removed for later tests in the same process.
TEST_P(HeadlessOnly, WithoutHeadlessIsAUsageErrorNamingIt) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const ProgramRun run = runProgram("xmascard", GetParam());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Run with --help"), std::string::npos) << run.err;
}

// Some of these, such as "--video-fps 24", are refused above even with --headless; here the
// message must name the missing --headless.
INSTANTIATE_TEST_SUITE_P(EveryOption, HeadlessOnly,
                         ::testing::Values("--until 3", "--shot 1=x.png", "--wav x.wav",
                                           "--video-size 640x480", "--input /dev/null",
                                           "--text-dump t.txt", "--tone-log t.csv", "--no-mouse",
                                           "--clock 12:00:00.00", "--video v.mp4", "--video-fps 24",
                                           "--video-quality small"));

// Devices are written in place, so several outputs may name one.
TEST(CommandLine, OutputsMayShareADevice) {
  // The same sharing with an ordinary file, as in "--wav same.out --tone-log same.out", is a usage
  // error above.
  const ProgramRun run = runProgram(
      "xmascard", "--headless --until 0.1 --wav /dev/null --tone-log /dev/null --trace /dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
}

// What a user reads: each value as a word, the defaults, and not the parser's own types.
TEST(CommandLine, HelpShowsWordsAndDefaultsNotParserTypes) {
  const ProgramRun run = runProgram("xmascard", "--help");
  for (const char* told :
       {"--fps N", "default 30", "--until T", "default 60", "--shot WHEN=FILE.png",
        "--clock HH:MM:SS.cc", "default 12:00:00.00", "--video-size WxH", "default 960x720",
        "--trace FILE", "--greeting TEXT", "\"Merry Christmas\"", "--headless"})
    EXPECT_NE(run.out.find(told), std::string::npos) << told;
  // The colons matter: plain TEXT and FILE are wanted as value words above, and only the parser's
  // forms of them are refused.
  for (const char* type : {"INT:", ":INT", "TEXT:", ":FILE", "FLOAT", "[0 - 1000]", "in ["})
    EXPECT_EQ(run.out.find(type), std::string::npos) << type;
}

}  // namespace
}  // namespace xmas::e2e
