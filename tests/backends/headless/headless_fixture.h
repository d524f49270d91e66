#pragma once
// A scratch folder per test and small helpers to run a headless platform to its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "backends/headless/headless_platform.h"
#include "common/errors.h"

namespace xmas::test_support {

// idle() until the run's end, then finishRun; returns the card time reached.
inline int64_t runToEnd(HeadlessPlatform& p) {
  try {
    for (;;) p.idle();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  p.finishRun(0);
  return p.cardMilliseconds();
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(XMAS_BINARY_DIR) / "headless-tests" /
           (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  std::string writeScript(const std::string& text) const {
    const std::string path = file("input.txt");
    std::ofstream(path) << text;
    return path;
  }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
};

}  // namespace xmas::test_support
