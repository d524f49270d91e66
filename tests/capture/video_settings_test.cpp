// What a video may be asked for, and the progress line it shows while it is made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "capture/video/video_encoder.h"

namespace xmas {
namespace {

TEST(VideoSize, AnyEvenSizeFrom320x240To3840x2160EitherWayRound) {
  for (const char* good : {"320x240", "240x320", "960x720", "1080x1920", "1080x1080", "1000x700",
                           "3840x2160", "2160x3840"}) {
    int w = 0, h = 0;
    EXPECT_NO_THROW(parseVideoSize(good, w, h)) << good;
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), good);
  }
  for (const char* bad : {"7680x5760", "3842x2160", "3840x2162", "318x240", "320x238", "1001x700",
                          "1000x701", "960", "960x", "x720", "-960x720", "960x720x1"}) {
    int w = 0, h = 0;
    EXPECT_THROW(parseVideoSize(bad, w, h), UsageError) << bad;
  }
}

TEST(VideoQualityNames, SmallStandardHigh) {
  EXPECT_EQ(parseVideoQuality("small"), VideoQuality::Small);
  EXPECT_EQ(parseVideoQuality("standard"), VideoQuality::Standard);
  EXPECT_EQ(parseVideoQuality("high"), VideoQuality::High);
  EXPECT_THROW(parseVideoQuality("best"), UsageError);
  EXPECT_THROW(parseVideoQuality(""), UsageError);
}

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

namespace xmas {
namespace {

// An encoder libavcodec refuses to open is this machine's lack, not the user's mistake: the
// status of missing support, never a usage error's, and no file left behind.
TEST(VideoEncoderOpening, AnEncoderThatWillNotOpenIsMissingSupport) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("xmas-video-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"refused.mp4", "refused.webm"}) {
    VideoSettings settings;
    settings.path = folder / name;
    settings.framesPerSecond = 0;  // no time base an encoder opens with
    try {
      VideoEncoder encoder(settings);
      ADD_FAILURE() << name << " opened";
    } catch (const MissingSupport& e) {
      EXPECT_EQ(e.exitStatus(), MISSING_SUPPORT_STATUS);
      EXPECT_NE(std::string(e.what()).find("opening the video encoder"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace xmas
