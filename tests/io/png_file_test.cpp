/*
 * Sends pictures through writePngRgb and readPng and checks the pixels, the error texts and what a
 * failed write leaves on disk. Other input is made in other ways: grey with alpha through libpng's
 * own writer, a huge claimed size from hand-built chunks, and plain text. The tests share one
 * directory and keep apart by file name alone. The failed-write test changes a limit and a signal
 * handler of the whole process, so it has to put both back.
 */
#include "io/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace xmas {
namespace {

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(XMAS_BINARY_DIR) / ("png_file_test_" + name)).string();
}

TEST(PngFile, RgbRoundTrips) {
  const std::vector<uint8_t> rgb = {255, 0,   0,   0, 170, 85, 1, 2, 3,
                                    250, 251, 252, 9, 8,   7,  0, 0, 0};
  const std::string path = tempPath("rgb.png");
  writePngRgb(path, 3, 2, rgb);
  const RgbImage image = readPng(path);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgb, rgb);
  std::filesystem::remove(path);
}

TEST(PngFile, GreyWithAlphaIsReadAsRgbOnBlack) {
  png_image image;
  // libpng requires the fields that are not set here to be zero, the opaque pointer above all.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_GA;
  // Two pixels of the same grey, one opaque and one fully transparent: on black they become 200
  // and 0 in all three channels.
  const uint8_t pixels[] = {200, 255, 200, 0};
  const std::string path = tempPath("ga.png");
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr));
  EXPECT_EQ(readPng(path).rgb, (std::vector<uint8_t>{200, 200, 200, 0, 0, 0}));
  std::filesystem::remove(path);
}

TEST(PngFile, FailuresThrowWithTheFileName) {
  const std::string missing = tempPath("missing.png");
  EXPECT_THROW(readPng(missing), std::runtime_error);
  const std::string text = tempPath("text.png");
  std::ofstream(text) << "not a picture";
  try {
    readPng(text);
    ADD_FAILURE() << "read a text file as PNG";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
  std::filesystem::remove(text);
  EXPECT_THROW(writePngRgb(tempPath("short.png"), 2, 2, std::vector<uint8_t>(3)),
               std::runtime_error);
  EXPECT_THROW(writePngRgb("/nonexistent-dir/x.png", 1, 1, std::vector<uint8_t>(3)),
               std::runtime_error);
}

// A PNG of only a header chunk claiming the size, then an empty image chunk and the end.
void writeHeaderOnlyPng(const std::string& path, uint32_t width, uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&bytes](const std::string& type, const std::string& data) {
    const auto be32 = [](uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The checksum covers the type and the data, while the length written in front counts the data
    // alone, 13 for the IHDR chunk and 0 for IEND.
    const std::string body = type + data;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    bytes += be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
  };
  std::string header;
  for (const uint32_t v : {width, height})
    header += std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                          static_cast<char>(v >> 8), static_cast<char>(v)};
  // The length is spelled out because a string built from the pointer alone would end at the first
  // zero byte, after two of the five.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk("IHDR", header);
  chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));  // no bytes
  chunk("IEND", "");
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PngFile, AClaimedSizeBeyondTheLimitsIsRefusedBeforeReading) {
  const std::string path = tempPath("huge.png");
  // The first three have a side above 16384. The last has none, so it is the total of 16384 * 4097
  // = 67125248 pixels that must be refused.
  for (const auto& [width, height] :
       {std::pair<uint32_t, uint32_t>{30000, 30000}, {16385, 1}, {1, 16385}, {16384, 4097}}) {
    writeHeaderOnlyPng(path, width, height);
    try {
      readPng(path);
      ADD_FAILURE() << width << " x " << height << " read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(width) + " x " + std::to_string(height) +
                                           " pixels, more than 16384"),
                std::string::npos)
          << e.what();
    }
  }
  // At the limit of a side the size is accepted, and the missing pixel data is what fails.
  for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{16384, 1}, {1, 16384}}) {
    writeHeaderOnlyPng(path, width, height);
    try {
      readPng(path);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).find("more than 16384"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(path);
}

TEST(PngFile, AFailedWriteLeavesTheFileThatWasThere) {
  const std::string path = tempPath("kept.png");
  std::ofstream(path) << "precious";
  // Even this single-valued picture stays above the limit of 100 bytes set below: its 672000 bytes
  // deflate to no less than about 650, as deflate gains at most about 1032 to 1.
  const std::vector<uint8_t> rgb(640 * 350 * 3, 7);
  // Past a file size limit every write fails as on a full disk (with the signal ignored).
  struct rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  struct rlimit small = before;
  // Only the soft limit is lowered; without privileges a lowered hard limit could not be raised
  // again.
  small.rlim_cur = 100;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    writePngRgb(path, 640, 350, rgb);
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  // The limit goes back before the results are checked, since a test report written to a file
  // would hit it too.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "cannot write " + path + ": File too large");
  std::ifstream in(path);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "precious");
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".png_file_test_kept.png."));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace xmas
