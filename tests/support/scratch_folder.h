#pragma once
// A folder of each test's own under the build folder, emptied as the test starts and kept after
// it, so that what a failed test wrote is there to look at. Meant as a base of a fixture: the
// test's name is known when the fixture is made.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace xmas::test {

class ScratchFolder {
 public:
  // BUILD_DIR/suite/<the test's name>
  explicit ScratchFolder(const std::string& suite)
      : dir_(std::filesystem::path(XMAS_BINARY_DIR) / suite /
             testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

  const std::filesystem::path& dir() const { return dir_; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
  }
  std::string bytes(const std::string& name) const {
    std::stringstream in;
    in << std::ifstream(path(name), std::ios::binary).rdbuf();
    return in.str();
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace xmas::test
