// The trace file: the lines of the events in order, at its path only once committed.

#include "io/card_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace xmas {
namespace {

// Pins the text of a trace line and the life of a trace file: nothing at its path before commit,
// nothing added after it, and nothing left by a file dropped without one. The file test works in
// its own temporary folder, and its inner blocks end each CardTraceFile before the folder is
// examined.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CardTrace, TraceLinesCarryCardTimeWithThreeDecimals) {
  EXPECT_EQ(traceLine(1234, CardEvent::SnowPass, 3), "1.234 pass 3");
  // Milliseconds are padded to three digits, and the menu event leaves its value out.
  EXPECT_EQ(traceLine(5, CardEvent::MenuOpened, 0), "0.005 menu");
  EXPECT_EQ(traceLine(60000, CardEvent::MenuChoice, 2), "60.000 choice 2");
  EXPECT_EQ(traceLine(999, CardEvent::PhraseStep, 279), "0.999 phrase 279");
}

TEST(CardTraceFile, AppearsWithEveryLineOnlyWhenCommitted) {
  const auto folder = std::filesystem::temp_directory_path() / "card_trace_test";
  // A trace.txt left by an earlier run would fail the check made before commit.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "trace.txt";
  {
    CardTraceFile trace(path.string());
    trace.add(40, CardEvent::SnowPass, 1);
    trace.add(1501, CardEvent::MenuOpened, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    trace.commit();
    trace.add(1600, CardEvent::MenuChoice, 3);  // after the end: dropped
  }
  EXPECT_EQ(readAll(path), "0.040 pass 1\n1.501 menu\n");
  {
    CardTraceFile abandoned((folder / "never.txt").string());
    abandoned.add(1, CardEvent::PhraseStep, 2);
  }
  // One entry means trace.txt alone: no never.txt, and no working file under another name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace xmas
