/*
 * Writes small PNG files and reads them back, checking the size, the bytes and the errors thrown.
 * The grey picture with alpha is written through libpng itself, as writePngRgb takes RGB bytes.
 * The tests share one directory, so they use different file names.
 */
#include "platform/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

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
  // Six different pixels in two rows of three, so swapped channels, columns or rows would all
  // show.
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
  // libpng wants the structure zeroed, with its opaque pointer null, and the version set before
  // use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_GA;
  // Two pixels of grey 200, one opaque and one fully transparent: on black the first stays 200 and
  // the second becomes 0.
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
    // Reached just when nothing was thrown; without it the test would pass in silence.
    ADD_FAILURE() << "read a text file as PNG";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
  std::filesystem::remove(text);
  // Two by two pixels need 12 bytes and 3 are given. The next call has the right 3 bytes for one
  // pixel, so there the directory is what fails.
  EXPECT_THROW(writePngRgb(tempPath("short.png"), 2, 2, std::vector<uint8_t>(3)),
               std::runtime_error);
  EXPECT_THROW(writePngRgb("/nonexistent-dir/x.png", 1, 1, std::vector<uint8_t>(3)),
               std::runtime_error);
}

}  // namespace
}  // namespace xmas
