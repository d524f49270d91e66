// What a video may be asked for, and what opening its encoder may end in.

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
