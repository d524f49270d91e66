/*
 * Writes files through OutputFile and WavStream and looks at the disk while a writer is open,
 * after it goes out of scope and after it fails. New content grows in a temporary beside the
 * target and takes the target's name on commit() or finish(); a writer dropped before that leaves
 * the target as it was. The fixture gives each test an empty directory of its own, so a count of
 * its entries shows what a writer left behind.
 */
#include "io/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    dir = fs::temp_directory_path() /
          ("output_file_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file that cannot be opened reads as an empty string, the same as an empty file, so the
  // callers compare with text that is not empty.
  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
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
    out.flush();
    EXPECT_FALSE(fs::exists(target));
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
    out.write("new");
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(files(), std::vector<fs::path>{target});
}

TEST_F(OutputFileTest, ALinkIsFollowedAndStays) {
  std::ofstream(dir / "real.txt") << "old";
  fs::create_symlink("real.txt", dir / "link.txt");
  OutputFile out(dir / "link.txt");
  out.write("new");
  out.commit();
  // Renaming a temporary onto the link's own name would leave a plain file here and "old" in
  // real.txt; the two checks together rule that out.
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
    // The device refuses the bytes when they are really written, which may be here or in commit(),
    // so both calls stand inside the try block.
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
  // From i = 4682 on the product no longer fits: 4682 * 7 = 32774 becomes -32762, so the chunk
  // holds samples of both signs.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<int16_t>(i * 7);
  WavStream wav(target.string(), 48000);
  for (size_t written = 1; written <= 3; ++written) {
    wav.write(chunk);
    ASSERT_EQ(files().size(), 1u);
    const WavSound sound = readWav16(files()[0].string());
    EXPECT_EQ(sound.samples.size(), written * chunk.size());
    // A 44-byte header and two bytes a sample: 9644, 19244 and 28844 bytes after the three writes.
    EXPECT_EQ(fs::file_size(files()[0]), 44 + 2 * written * chunk.size());
  }
  EXPECT_FALSE(fs::exists(target));
  wav.finish();
  const WavSound sound = readWav16(target.string());
  EXPECT_EQ(sound.sampleRate, 48000);
  ASSERT_EQ(sound.samples.size(), 3 * chunk.size());
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), sound.samples.begin() + 9600));
}

// A killed run's temporaries of the same target go when their process is gone; a live run's,
// another target's and names not of this form stay.
TEST_F(OutputFileTest, StaleTemporariesOfTheTargetGoAndNothingElse) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // Until it is reaped, the ended child still holds its process number and would look alive.
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  // Each name misses one condition: a process that is gone (this one is the test's parent), the
  // right target, a process number, a six-character ending, the leading dot.
  const std::vector<std::string> kept = {
      ".out.txt." + std::to_string(getppid()) + ".abcdef", ".other.txt." + dead + ".abcdef",
      ".out.txt.backup", ".out.txt." + dead + ".abc", "out.txt." + dead + ".abcdef"};
  for (const std::string& name : kept) std::ofstream(dir / name) << "keep";
  std::ofstream(dir / (".out.txt." + dead + ".Xy12ab")) << "stale";
  {
    OutputFile out(dir / "out.txt");
    EXPECT_EQ(out.temporaryPath().filename().string().rfind(
                  ".out.txt." + std::to_string(getpid()) + ".", 0),
              0u);
    out.write("new");
    out.commit();
  }
  std::vector<std::string> left;
  for (const fs::path& path : files()) left.push_back(path.filename().string());
  // Directory iteration has no set order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back("out.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace xmas
