// Photographs in the usual formats through the picture tool: a picture the card loads that
// looks like the photo, upright whatever way the camera was held.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <webp/encode.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/png_file.h"
#include "support/photo_files.h"
#include "support/scratch_folder.h"

namespace xmas {
namespace {

namespace fs = std::filesystem;
using Colour = std::array<int, 3>;

const std::string TOOL = std::string(XMAS_BINARY_DIR) + "/xmascard-picture";

// Four colours none of which the card has, so every quarter is dithered.
constexpr std::array<Colour, 4> QUARTERS = {
    {{230, 120, 30}, {40, 140, 150}, {120, 50, 160}, {240, 230, 150}}};

// 800 x 600: the quarters left to right, top to bottom, and a white bar down the middle of the
// top half that a wrong turn would move.
RgbImage upright() {
  RgbImage image{800, 600, {}};
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      Colour c = QUARTERS[(y >= 300) * 2 + (x >= 400)];
      if (y < 300 && x >= 380 && x < 420) c = {255, 255, 255};
      image.rgb.insert(image.rgb.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])});
    }
  return image;
}

// As a camera held a quarter turn clockwise stores it: the viewer turns it back clockwise.
RgbImage storedTurned(const RgbImage& up) {
  RgbImage s{up.height, up.width, std::vector<uint8_t>(up.rgb.size())};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < 3; ++c)
        s.rgb[(size_t(y) * s.width + x) * 3 + c] =
            up.rgb[(size_t(x) * up.width + (up.width - 1 - y)) * 3 + c];
  return s;
}

// An APP1 segment with a big-endian EXIF block whose one tag is the orientation.
std::string withOrientation(const std::string& jpegBytes, int orientation) {
  const std::string tiff = std::string("MM\0*\0\0\0\x08", 8) + std::string("\0\x01", 2) +
                           std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + char(orientation) +
                           std::string("\0\0", 2) + std::string(4, '\0');
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const size_t length = body.size() + 2;
  const std::string segment =
      std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
  return jpegBytes.substr(0, 2) + segment + jpegBytes.substr(2);
}

std::string webp(const RgbImage& image) {
  uint8_t* out = nullptr;
  const size_t size =
      WebPEncodeRGB(image.rgb.data(), image.width, image.height, image.width * 3, 90, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

class Photo : public testing::Test, protected test::ScratchFolder {
 protected:
  Photo() : ScratchFolder("photo-tests") {}

  ToolRun run(const std::string& arguments) const {
    const int raw = std::system(
        (TOOL + " " + arguments + " >" + path("out.txt") + " 2>" + path("err.txt")).c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::stringstream out, err;
    out << std::ifstream(path("out.txt")).rdbuf();
    err << std::ifstream(path("err.txt")).rdbuf();
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // The photo made into a picture, loaded as the card loads it, and shown as a 640 x 350 page.
  RgbImage picture(const std::string& photo, std::string* said = nullptr) const {
    const ToolRun encoded = run("encode " + path(photo) + " " + path("card.ddr"));
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    if (said) *said = encoded.out;
    EXPECT_EQ(run("check " + path("card.ddr")).status, 0);
    EXPECT_EQ(run("decode " + path("card.ddr") + " " + path("card.png")).status, 0);
    return readPng(path("card.png"));
  }
};

Colour mean(const RgbImage& page, int x0, int y0, int x1, int y1) {
  Colour sum{};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += page.rgb[(size_t(y) * page.width + x) * 3 + c];
  const int n = (x1 - x0) * (y1 - y0);
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// Each quarter's dithered colours average out near the photo's, and the white bar stands at
// the top middle.
void expectLooksLikeThePhoto(const RgbImage& page) {
  ASSERT_EQ(page.width, 640);
  ASSERT_EQ(page.height, 350);
  const int boxes[4][4] = {
      {40, 30, 260, 150}, {380, 30, 600, 150}, {40, 200, 280, 320}, {360, 200, 600, 320}};
  for (int q = 0; q < 4; ++q) {
    const Colour m = mean(page, boxes[q][0], boxes[q][1], boxes[q][2], boxes[q][3]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c], QUARTERS[q][c], 40) << "quarter " << q;
  }
  const Colour bar = mean(page, 312, 20, 328, 150);
  for (int c = 0; c < 3; ++c) EXPECT_GT(bar[c], 230) << "the bar";
}

struct FormatCase {
  std::string name;
  std::string (*bytes)(const RgbImage&);
};

class PhotoFormat : public Photo, public testing::WithParamInterface<FormatCase> {};

TEST_P(PhotoFormat, MakesAPictureThatLooksLikeThePhoto) {
  write("photo", GetParam().bytes(upright()));
  std::string said;
  expectLooksLikeThePhoto(picture("photo", &said));
  EXPECT_NE(said.find("scaled 800x600 (4:3), dithered to 16 colours"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PhotoFormat,
    testing::Values(FormatCase{"jpeg", [](const RgbImage& i) { return test::jpeg(i); }},
                    FormatCase{"webp", webp}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(Photo, AGifGivesItsFirstFrame) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  // Two frames: the photo, then black.
  writePngRgb(path("up.png"), 800, 600, upright().rgb);
  ASSERT_EQ(
      std::system(
          ("convert " + path("up.png") + " -size 800x600 xc:black " + path("photo.gif")).c_str()),
      0);
  expectLooksLikeThePhoto(picture("photo.gif"));
}

TEST_F(Photo, AJpegIsTurnedUprightByItsOrientation) {
  write("turned.jpg", withOrientation(test::jpeg(storedTurned(upright())), 6));
  std::string said;
  expectLooksLikeThePhoto(picture("turned.jpg", &said));
  EXPECT_NE(said.find("turned upright (EXIF orientation 6)"), std::string::npos) << said;
}

TEST_F(Photo, PadKeepsAllOfAPortraitOnBlackBars) {
  // Upright 600 x 800 (the photo turned, without a tag): padded to 1067 x 800, the photo fills
  // the middle 56 % of the width.
  write("portrait.jpg", test::jpeg(storedTurned(upright())));
  const ToolRun r = run("encode " + path("portrait.jpg") + " " + path("card.ddr") + " --fit pad");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("padded 600x800 \u2192 4:3 on black"), std::string::npos) << r.out;
  ASSERT_EQ(run("decode " + path("card.ddr") + " " + path("card.png")).status, 0);
  const RgbImage page = readPng(path("card.png"));
  for (const int x : {0, 130, 510, 639}) {
    const Colour side = mean(page, x, 0, x + 1, 349);
    EXPECT_EQ(side, (Colour{0, 0, 0})) << x;
  }
  const Colour middle = mean(page, 150, 20, 490, 330);
  EXPECT_GT(middle[0] + middle[1] + middle[2], 300);
}

TEST_F(Photo, AFileThatIsNoImageIsRefusedAndLeavesNoPicture) {
  write("notes.jpg", "these are words, not a photograph\n");
  const ToolRun r = run("encode " + path("notes.jpg") + " " + path("card.ddr"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not a JPEG, PNG, HEIC, AVIF, WebP or GIF image"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(path("card.ddr")));
  for (const auto& entry : fs::directory_iterator(dir()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

}  // namespace
}  // namespace xmas
