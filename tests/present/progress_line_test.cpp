// The progress line the card shows while it makes a video: within the terminal's width, and a
// time left only once the pace shows.

#include "present/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace xmas {
namespace {

TEST(VideoProgress, TheLineFitsTheTerminalWithoutWrapping) {
  for (const int columns : {200, 80, 50, 40, 35}) {
    const std::string line = progressLine(0.42, 75, false, columns);
    EXPECT_LT(static_cast<int>(line.size()), columns) << line;
    EXPECT_NE(line.find(" 42%  1:15 elapsed  1:44 left"), std::string::npos) << line;
  }
  // Wide enough, there is a bar, 42 % of it filled.
  const std::string wide = progressLine(0.5, 10, false, 80);
  EXPECT_EQ(wide.substr(0, 42), "[" + std::string(20, '#') + std::string(20, '.') + "]");
}

TEST(VideoProgress, TheTimeLeftWaitsForThePaceToShow) {
  // A first frame after a slow start says nothing of the rest...
  EXPECT_NE(progressLine(0.001, 0.8, false, 80).find("-:-- left"), std::string::npos);
  EXPECT_NE(progressLine(0.02, 3, false, 80).find("-:-- left"), std::string::npos);
  // ...a few percent after a second's work do, and the end is at 0:00.
  EXPECT_NE(progressLine(0.1, 2, false, 80).find("0:18 left"), std::string::npos);
  EXPECT_NE(progressLine(1, 20, true, 80).find("100%  0:20 elapsed  0:00 left"), std::string::npos);
}

}  // namespace
}  // namespace xmas
