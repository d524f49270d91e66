// The picture tool run as a program, as a user runs it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/png_file.h"
#include "support/card_colours.h"

namespace xmas {
namespace {

// Both files are taken from the build folder, so the program and the default picture have to be
// there before these tests run.
const std::string TOOL = std::string(XMAS_BINARY_DIR) + "/xmascard-picture";
const std::string DEFAULT_PICTURE = std::string(XMAS_BINARY_DIR) + "/xmas.ddr";

// The default palette as a user's image would hold it.
constexpr auto COLOURS = test_support::CARD_COLOURS<uint8_t>;

// Outcome of one run; status starts at -1, which no exit code can be.
struct ToolRun {
  int status = -1;
  std::string err;
};

class PictureTool : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, so tests running side by side don't overwrite each
  // other's in.png or stderr.txt.
  void SetUp() override {
    directory = std::filesystem::path(XMAS_BINARY_DIR) /
                ("picture_tool_test_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::string path(const std::string& name) const { return (directory / name).string(); }

  // The command goes through the shell unquoted, so blanks part `arguments` into words and paths
  // must hold none. Standard output is dropped, and the next run in the same test overwrites
  // stderr.txt.
  ToolRun run(const std::string& arguments) const {
    const std::string errFile = path("stderr.txt");
    const int raw = std::system((TOOL + " " + arguments + " > /dev/null 2> " + errFile).c_str());
    ToolRun result;
    // The shell reports a program killed by a signal as 128 plus the signal's number, and 128
    // itself stands here for a shell that did not exit normally, so 128 or more means a crash.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
  }

  // encode then decode, returning the decoded page.
  RgbImage throughTheCard(const RgbImage& image, const std::string& options = "") const {
    writePngRgb(path("in.png"), image.width, image.height, image.rgb);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // method returns an image.
    EXPECT_EQ(run("encode " + path("in.png") + " " + path("out.ddr") + " " + options).status, 0);
    EXPECT_EQ(run("decode " + path("out.ddr") + " " + path("out.png")).status, 0);
    return readPng(path("out.png"));
  }

  std::filesystem::path directory;
};

// Calls colourAt once a pixel, row by row from the left, an order that a generator with state of
// its own can rely on.
RgbImage filled(int width, int height, auto colourAt) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<uint8_t, 3> c = colourAt(x, y);
      image.rgb.insert(image.rgb.end(), c.begin(), c.end());
    }
  return image;
}

std::array<uint8_t, 3> at(const RgbImage& image, int x, int y) {
  const auto i = static_cast<size_t>((y * image.width + x) * 3);
  return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

TEST_F(PictureTool, DefaultPictureChecks) {
  EXPECT_EQ(run("check " + DEFAULT_PICTURE).status, 0);
}

TEST_F(PictureTool, PageRoundTripsExceptRow349) {
  // The fixed seed gives the same page on each run. Rows above 175 are noise, its index taken from
  // the generator's higher bits because the low ones repeat quickly; the rows below are runs of
  // three pixels whose index moves on by one each row.
  uint32_t seed = 12345;
  const RgbImage page = filled(640, 350, [&](int x, int y) {
    seed = seed * 1103515245u + 12345u;
    const int index = y < 175 ? (seed >> 16) % 16 : (x / 3 + y) % 16;
    return COLOURS[static_cast<size_t>(index)];
  });
  // Palette colours leave no error to spread, so the page must come back the same with dithering
  // as without.
  for (const char* options : {"", "--no-dither"}) {
    const RgbImage decoded = throughTheCard(page, options);
    ASSERT_EQ(decoded.width, 640);
    ASSERT_EQ(decoded.height, 350);
    const size_t rowBytes = 640 * 3;
    EXPECT_TRUE(std::equal(page.rgb.begin(), page.rgb.end() - rowBytes, decoded.rgb.begin()))
        << options;
    // Row 349 comes back black whatever the page held there.
    EXPECT_TRUE(std::all_of(decoded.rgb.end() - rowBytes, decoded.rgb.end(),
                            [](uint8_t c) { return c == 0; }));
  }
}

TEST_F(PictureTool, OtherSizesAreCroppedToFourByThreeAroundTheCentre) {
  // 400 x 150 keeps its middle 200 columns: green; the blue and red sides are cut off.
  const RgbImage wide = filled(400, 150, [](int x, int) {
    return x < 100 ? COLOURS[1] : x < 300 ? COLOURS[2] : COLOURS[4];
  });
  const RgbImage decoded = throughTheCard(wide);
  for (int y = 0; y < 349; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(decoded, x, y), COLOURS[2]) << x << "," << y;
}

TEST_F(PictureTool, OffPaletteColoursAreDitheredOrTakenNearest) {
  const RgbImage grey = filled(640, 350, [](int, int) {
    return std::array<uint8_t, 3>{128, 128, 128};
  });
  // 128 is 42 from light grey (170) and 43 from dark grey (85).
  const RgbImage nearest = throughTheCard(grey, "--no-dither");
  for (int y = 0; y < 349; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(at(nearest, x, y), COLOURS[7]);
  // Dithered, the page gives the same light as the grey: sRGB 128 is 0.2159 of white's light,
  // between dark grey's 0.0908 and light grey's 0.4020.
  const RgbImage dithered = throughTheCard(grey);
  // Only 85 and 170 need their light given; 0 and 255 come out right as 0 and 1. If just the two
  // greys are used, 0.2159 takes light grey on (0.2159 - 0.0908) / (0.4020 - 0.0908), about 40%,
  // of the pixels.
  const auto light = [](uint8_t v) { return v == 85 ? 0.0908 : v == 170 ? 0.4020 : v / 255.0; };
  double sum = 0;
  for (int y = 0; y < 349; ++y)
    for (int x = 0; x < 640; ++x) sum += light(at(dithered, x, y)[1]);
  EXPECT_NEAR(sum / (640 * 349), 0.2159, 0.002);
}

TEST_F(PictureTool, CheckNamesTheFailingRecordAndLine) {
  // The third record is an empty line, so the record and line numbers in the message are both 3.
  std::ofstream(path("bad.ddr"), std::ios::binary) << "1/640\r\n1/70\r\n\r\n";
  const ToolRun result = run("check " + path("bad.ddr"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "xmascard-picture: " + path("bad.ddr") +
                            ": record 3 (line 3): Illegal function call\n");
}

TEST_F(PictureTool, ErrorsAreOneLineAndNonZero) {
  std::ofstream(path("text.png")) << "not a picture";
  std::ofstream(path("short.ddr"), std::ios::binary) << "1/640\r\n";
  for (const std::string& arguments :
       {std::string(""), std::string("paint x"), "check " + path("missing.ddr"),
        "check " + path("nowhere/xmas.ddr"), "decode " + path("short.ddr") + " " + path("o.png"),
        "decode " + DEFAULT_PICTURE + " " + path("nowhere/o.png"),
        "encode " + path("text.png") + " " + path("o.ddr"), "encode " + path("missing.png"),
        "encode " + path("text.png") + " " + path("o.ddr") + " --sharpen"}) {
    const ToolRun result = run(arguments);
    EXPECT_NE(result.status, 0) << arguments;
    EXPECT_GT(result.status, 0) << arguments;
    EXPECT_LT(result.status, 128) << arguments;  // no crash
    // Exactly one newline, so the answer to a missing or unknown command has to fit on one line
    // too.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
        << arguments << ": " << result.err;
  }
  // A missing file in a folder that exists and a missing folder must give different messages.
  EXPECT_NE(run("check " + path("missing.ddr")).err.find("File not found"), std::string::npos);
  EXPECT_NE(run("check " + path("nowhere/xmas.ddr")).err.find("Path not found"), std::string::npos);
}

}  // namespace
}  // namespace xmas
