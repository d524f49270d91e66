/*
 * Checks on a real file system that OutputFile gathers its bytes in a temporary file beside the
 * target and gives them the target's name only at commit(), while devices are written directly.
 * The fixture gives each test an empty scratch folder, so listing it shows exactly what the test
 * left behind. Where an OutputFile sits in its own block, its destructor has run before the checks
 * below it. WavStream is held to the same scheme and read back with readWav16.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/wav_file.h"

namespace xmas {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests running in parallel do not share a
    // folder.
    dir = fs::temp_directory_path() /
          ("output_file_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that died before TearDown leaves its folder behind, and old entries would upset the
    // file counts. Removing a folder that does not exist is no error.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file that cannot be opened reads as an empty string, so callers compare with text that is
  // not empty.
  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Includes dot files, in no particular order: callers expect a single entry or sort the names.
  std::vector<fs::path> files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path());
    return found;
  }
  static bool isCharacterDevice(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISCHR(status.st_mode);
  }

  fs::path dir;
};

TEST_F(OutputFileTest, AppearsOnlyWhenCommitted) {
  const fs::path target = dir / "out.txt";
  {
    OutputFile out(target);
    out.write("first ");
    out.write("second");
    // read() opens the file separately, so both writes must have left the writer's buffers first.
    out.flush();
    EXPECT_FALSE(fs::exists(target));
    // ASSERT stops the test here, as files()[0] on an empty list would be undefined.
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(read(files()[0]), "first second");
    out.commit();
  }
  EXPECT_EQ(read(target), "first second");
  EXPECT_EQ(files(), std::vector<fs::path>{target});
}

TEST_F(OutputFileTest, AnUncommittedFileLeavesTheOldOneAlone) {
  const fs::path target = dir / "out.txt";
  std::ofstream(target) << "old";
  {
    OutputFile out(target);
    // There is no commit(), so leaving the block has to discard the temporary as well as spare the
    // old file.
    out.write("new");
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(files(), std::vector<fs::path>{target});
}

TEST_F(OutputFileTest, ALinkIsFollowedAndStays) {
  std::ofstream(dir / "real.txt") << "old";
  // The link's text is relative and resolves against the link's own folder, not the working
  // directory. A rename onto link.txt itself would replace the link.
  fs::create_symlink("real.txt", dir / "link.txt");
  OutputFile out(dir / "link.txt");
  out.write("new");
  out.commit();
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(read(dir / "real.txt"), "new");
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndNeverReplaced) {
  {
    OutputFile null("/dev/null");
    null.write("gone");
    null.commit();
  }
  EXPECT_TRUE(isCharacterDevice("/dev/null"));
  try {
    OutputFile full("/dev/full");
    // Opening /dev/full succeeds and writing to it fails. With buffering the error may surface in
    // write() or only in commit(), so both are inside the try.
    full.write(std::string(100000, 'x'));
    full.commit();
    ADD_FAILURE() << "/dev/full took the bytes";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write /dev/full: No space left on device");
  }
  EXPECT_TRUE(isCharacterDevice("/dev/full"));
}

TEST_F(OutputFileTest, AFileThatCannotBeCreatedSaysWhy) {
  try {
    // The missing parent folder makes the constructor throw, and the message must name the
    // requested target, not a temporary.
    OutputFile out(dir / "nowhere" / "out.txt");
    ADD_FAILURE() << "created";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "nowhere" / "out.txt").string() +
                                         ": No such file or directory");
  }
}

TEST_F(OutputFileTest, AStreamedWavIsATrueWavAfterEveryWrite) {
  const fs::path target = dir / "sound.wav";
  std::vector<int16_t> chunk(4800);
  // The products pass 32767 and wrap: 4681 * 7 = 32767, then 4682 * 7 = 32774 becomes -32762. So
  // the chunk has negative samples too, and no value occurs twice.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<int16_t>(i * 7);
  WavStream wav(target.string(), 48000);
  for (size_t written = 1; written <= 3; ++written) {
    wav.write(chunk);
    ASSERT_EQ(files().size(), 1u);
    // The header must already match the data before finish(). After the second write the file
    // holds 44 + 2 * 2 * 4800 = 19244 bytes.
    const WavSound sound = readWav16(files()[0].string());
    EXPECT_EQ(sound.samples.size(), written * chunk.size());
    EXPECT_EQ(fs::file_size(files()[0]), 44 + 2 * written * chunk.size());
  }
  EXPECT_FALSE(fs::exists(target));
  wav.finish();
  const WavSound sound = readWav16(target.string());
  EXPECT_EQ(sound.sampleRate, 48000);
  ASSERT_EQ(sound.samples.size(), 3 * chunk.size());
  // 9600 is two chunks of 4800, so this compares the third chunk.
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), sound.samples.begin() + 9600));
}

// A killed run's temporaries of the same target go when their process is gone; a live run's,
// another target's and names not of this form stay.
TEST_F(OutputFileTest, StaleTemporariesOfTheTargetGoAndNothingElse) {
  // Yields the id of a process that has certainly ended. The child uses _exit to skip the exit
  // handlers and buffers it copied from the test, and waitpid reaps it, since a zombie would still
  // hold its id.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  // The parent process stands for a live run. The leftover of other.txt has a dead process but
  // stays because it is fresh.
  const std::vector<std::string> kept = {
      ".out.txt." + std::to_string(getppid()) + ".abcdef", ".other.txt." + dead + ".abcdef",
      ".out.txt.backup", ".out.txt." + dead + ".abc", "out.txt." + dead + ".abcdef"};
  for (const std::string& name : kept) std::ofstream(dir / name) << "keep";
  // Just as fresh, yet it must go: for the same target a dead process is enough, whatever the age.
  std::ofstream(dir / (".out.txt." + dead + ".Xy12ab")) << "stale";
  {
    OutputFile out(dir / "out.txt");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(out.temporaryPath().filename().string().rfind(
                  ".out.txt." + std::to_string(getpid()) + ".", 0),
              0u);
    out.write("new");
    out.commit();
  }
  std::vector<std::string> left;
  for (const fs::path& path : files()) left.push_back(path.filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back("out.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// Leftovers of other targets in the folder (a killed run's, whatever it wrote) go once their
// process is gone and they are over ten minutes old; a live run's, a recent one, and anything
// that is not a regular file of that form stay, and what a link points to is never touched.
TEST_F(OutputFileTest, OldLeftoversOfOtherTargetsGoAndNothingElse) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(getppid());
  // Eleven and nine minutes lie on either side of the ten-minute limit, with a minute to spare for
  // a slow run.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
  const auto recent = fs::file_time_type::clock::now() - std::chrono::minutes(9);
  std::ofstream(dir / "precious.txt") << "keep";
  struct Case {
    std::string name;
    enum { kFile, kLink, kFolder } kind;
    bool isOld;
    bool stays;
  };
  const std::vector<Case> cases = {
      {".card.wav." + dead + ".Xy12ab", Case::kFile, true, false},
      {".card.mp4." + dead + ".a1B2c3", Case::kFile, true, false},
      {".shot.png." + dead + ".zzzzzz", Case::kFile, false, true},  // recent
      {".card.wav." + alive + ".Xy12ab", Case::kFile, true, true},  // its run goes on
      {".card.wav." + dead + ".Xy12a", Case::kFile, true, true},    // not mkstemp's six
      {".card.wav.x" + dead + ".Xy12ab", Case::kFile, true, true},  // no process id
      {"card.wav." + dead + ".Xy12ab", Case::kFile, true, true},    // not hidden
      {"." + dead + ".Xy12ab", Case::kFile, true, true},            // no target's name
      {".link.wav." + dead + ".Xy12ab", Case::kLink, true, true},   // a link, not followed
      {".dir.wav." + dead + ".Xy12ab", Case::kFolder, true, true},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.name;
    if (c.kind == Case::kFile) std::ofstream(path) << "left";
    if (c.kind == Case::kLink) fs::create_symlink("precious.txt", path);
    if (c.kind == Case::kFolder) fs::create_directory(path);
    // Set after the content, since writing would renew the time. last_write_time follows links and
    // would change precious.txt instead, so the link is dated separately below.
    if (c.kind != Case::kLink) fs::last_write_time(path, c.isOld ? old : recent);
  }
  // The link's own time, as lstat sees it, is old too.
  const fs::path link = dir / (".link.wav." + dead + ".Xy12ab");
  // The first entry, the access time, is left alone; the second sets the modification time to an
  // hour ago.
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  {
    OutputFile out(dir / "out.txt");
    out.write("new");
    out.commit();
  }
  // symlink_status looks at the link itself, so the result does not depend on what it points to.
  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), c.stays) << c.name;
  EXPECT_EQ(read(dir / "precious.txt"), "keep");
  EXPECT_EQ(read(dir / "out.txt"), "new");
}

// Through a link to a device the bytes go to the device, and a failure names the link, where it
// leads and what the device said.
TEST_F(OutputFileTest, ALinkToADeviceIsWrittenThereAndItsFailureSaysSo) {
  fs::create_symlink("/dev/null", dir / "null.wav");
  fs::create_symlink("/dev/full", dir / "full.wav");
  {
    OutputFile null(dir / "null.wav");
    EXPECT_EQ(null.writtenPath(), fs::path("/dev/null"));
    null.write("gone");
    null.commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "null.wav"));
  try {
    OutputFile full(dir / "full.wav");
    full.write("no room");
    full.commit();
    ADD_FAILURE() << "/dev/full took the bytes";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "full.wav").string() +
                                         " (a link to /dev/full): No space left on device");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "full.wav"));
  EXPECT_EQ(files().size(), 2u);  // no temporary file beside them
}

}  // namespace
}  // namespace xmas
