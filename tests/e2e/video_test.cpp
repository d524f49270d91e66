// The headless run as a video file, read back with ffprobe and ffmpeg as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "card_runner.h"
#include "io/png_file.h"
#include "io/wav_file.h"
#include "present/sharp_scaler.h"
#include "support/video_frames.h"

namespace xmas::e2e {
namespace {

namespace fs = std::filesystem;

std::string output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
  return text;
}

bool haveFfmpeg() {
  return std::system("ffprobe -version >/dev/null 2>&1 && ffmpeg -version >/dev/null 2>&1") == 0;
}

// "key=value" lines of ffprobe's flat output.
std::string probe(const fs::path& file, const std::string& entries) {
  return output("ffprobe -v error -of default=noprint_wrappers=1 -show_entries " + entries + " '" +
                file.string() + "'");
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> boxes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> names;
  unsigned char head[8];
  while (in.read(reinterpret_cast<char*>(head), 8)) {
    const uint64_t size = uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
    names.emplace_back(reinterpret_cast<char*>(head + 4), 4);
    if (size < 8) break;
    in.seekg(static_cast<std::streamoff>(size - 8), std::ios::cur);
  }
  return names;
}

// The elements of a WebM file's segment, in order, a run of the same one named once.
std::vector<std::string> segmentElements(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  size_t at = 0;
  // An EBML variable-length number: the ID keeps its length marker, a size does not.
  const auto number = [&](bool id) {
    if (at >= bytes.size()) return uint64_t{0};
    int length = 1;
    while (length <= 8 && !(bytes[at] & (0x80 >> (length - 1)))) ++length;
    uint64_t value = id ? bytes[at] : bytes[at] & ((0x80u >> (length - 1)) - 1);
    for (int i = 1; i < length && at + i < bytes.size(); ++i) value = value << 8 | bytes[at + i];
    at += static_cast<size_t>(length);
    return value;
  };
  number(true);
  at += number(false);  // the EBML header
  number(true);
  number(false);  // into the segment
  const std::vector<std::pair<uint64_t, std::string>> names = {
      {0x114D9B74, "SeekHead"}, {0x1549A966, "Info"},    {0x1654AE6B, "Tracks"},
      {0x1C53BB6B, "Cues"},     {0x1F43B675, "Cluster"}, {0x1254C367, "Tags"}};
  std::vector<std::string> order;
  while (at < bytes.size()) {
    const uint64_t id = number(true);
    const uint64_t size = number(false);
    std::string name = "other";
    for (const auto& [known, text] : names)
      if (known == id) name = text;
    if (order.empty() || order.back() != name) order.push_back(name);
    at += size;
  }
  return order;
}

// The shot sharp-scaled to the video's size, as the window would show it.
std::vector<uint8_t> scaledShot(const fs::path& png, int width, int height) {
  const RgbImage shot = readPng(png.string());
  std::vector<uint32_t> page(static_cast<size_t>(shot.width) * shot.height);
  for (size_t i = 0; i < page.size(); ++i)
    page[i] = 0xFF000000u | shot.rgb[3 * i] << 16 | shot.rgb[3 * i + 1] << 8 | shot.rgb[3 * i + 2];
  SharpScaler scaler;
  scaler.resize({width, height});
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  scaler.scale(page.data(), out.data(), width * 4);
  std::vector<uint8_t> rgb;
  for (const uint32_t p : out)
    rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return rgb;
}

// Mean absolute difference of the channels, over the pixels where `where` differs from `a`
// (all pixels when `where` is null).
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      const std::vector<uint8_t>* where = nullptr) {
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  size_t pixels = 0;
  for (size_t i = 0; i + 3 <= std::min(a.size(), b.size()); i += 3) {
    if (where && (*where)[i] == a[i] && (*where)[i + 1] == a[i + 1] && (*where)[i + 2] == a[i + 2])
      continue;
    for (size_t c = i; c < i + 3; ++c) sum += std::abs(a[c] - b[c]);
    ++pixels;
  }
  return sum / static_cast<double>(3 * std::max<size_t>(pixels, 1));
}

// Root mean square in blocks of 10 ms.
std::vector<double> envelope(const std::vector<int16_t>& samples) {
  std::vector<double> result;
  for (size_t i = 0; i + 480 <= samples.size(); i += 480) {
    double sum = 0;
    for (size_t j = i; j < i + 480; ++j) sum += double(samples[j]) * samples[j];
    result.push_back(std::sqrt(sum / 480));
  }
  return result;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

// Each test makes its own run, so that tests run side by side do not share a folder.
class Video : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the video";
    run_ = runCard(
        "video-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()), "",
        12,
        {"--video", "card.mp4", "--wav", "card.wav", "--shot", "5=at5.png", "--shot",
         "4.8=at4.8.png"});
    ASSERT_EQ(run_.status, 0);
  }
  CardRun run_;
};

TEST_F(Video, IsH264AndAacAt4To3TwelveSecondsLongWithTheIndexFirst) {
  const fs::path file = run_.dir / "card.mp4";
  EXPECT_EQ(probe(file, "stream=codec_name,width,height,pix_fmt,sample_rate,nb_frames"),
            "codec_name=h264\nwidth=960\nheight=720\npix_fmt=yuv420p\nnb_frames=360\n"
            "codec_name=aac\nsample_rate=48000\nnb_frames=564\n");
  const double length = std::stod(probe(file, "format=duration").substr(9));
  EXPECT_NEAR(length, 12.0, 0.03);
  const std::vector<std::string> order = boxes(file);
  const auto moov = std::find(order.begin(), order.end(), "moov");
  EXPECT_LT(moov, std::find(order.begin(), order.end(), "mdat"));
  // Nothing but what was asked for is left in the folder.
  for (const auto& entry : fs::directory_iterator(run_.dir))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The stream says how its colours were made, so that a player turns them back the same way:
// BT.601's matrix at studio range, each colour sample at the centre of its 2 x 2.
TEST_F(Video, SaysItsColoursAsTheyWereMade) {
  EXPECT_NE(probe(run_.dir / "card.mp4",
                  "stream=color_range,color_space,color_transfer,color_primaries,chroma_location")
                .find("color_range=tv\ncolor_space=smpte170m\ncolor_transfer=smpte170m\n"
                      "color_primaries=smpte170m\nchroma_location=center\n"),
            std::string::npos);
}

TEST_F(Video, TheFrameAtFiveSecondsIsTheShotAtFiveSecondsScaled) {
  const fs::path frame = run_.dir / "frame150.png";
  output("ffmpeg -v error -y -i '" + (run_.dir / "card.mp4").string() +
         "' -vf 'select=eq(n\\,150)' -vsync 0 -frames:v 1 '" + frame.string() + "'");
  const RgbImage decoded = readPng(frame.string());
  ASSERT_EQ(decoded.width, 960);
  ASSERT_EQ(decoded.height, 720);
  const std::vector<uint8_t> atFive = scaledShot(run_.dir / "at5.png", 960, 720);
  const std::vector<uint8_t> earlier = scaledShot(run_.dir / "at4.8.png", 960, 720);
  // Lossy coding and the halved colour resolution blur the dithered picture by a few levels...
  EXPECT_LT(meanDifference(atFive, decoded.rgb), 9.0);
  // ...but where the snow of six frames earlier lay elsewhere, the frame is the later snow.
  const double toFive = meanDifference(atFive, decoded.rgb, &earlier);
  const double toEarlier = meanDifference(earlier, decoded.rgb, &atFive);
  EXPECT_LT(toFive * 2, toEarlier) << toFive << " " << toEarlier;
}

TEST_F(Video, TheSoundTrackIsTheCardsOwnSound) {
  const fs::path decodedPath = run_.dir / "track.wav";
  output("ffmpeg -v error -y -i '" + (run_.dir / "card.mp4").string() +
         "' -vn -ac 1 -ar 48000 -c:a pcm_s16le '" + decodedPath.string() + "'");
  const WavSound track = readWav16(decodedPath.string());
  const WavSound card = readWav16((run_.dir / "card.wav").string());
  ASSERT_EQ(card.samples.size(), 12u * 48000);
  EXPECT_NEAR(double(track.samples.size()), double(card.samples.size()), 1024);
  EXPECT_GT(correlation(envelope(track.samples), envelope(card.samples)), 0.97);
  // Sample by sample too: the coded track keeps the square waves' phase.
  std::vector<double> a(track.samples.begin(), track.samples.end());
  std::vector<double> b(card.samples.begin(), card.samples.end());
  EXPECT_GT(correlation(a, b), 0.9);
  // Making a video does not move a sample of the WAV.
  const CardRun plain = runCard("video-plain", "", 12, {"--wav", "card.wav"});
  EXPECT_EQ(readWav16((plain.dir / "card.wav").string()).samples, card.samples);
}

struct VideoUsage {
  std::string name;
  std::vector<std::string> options;
};

class VideoUsageError : public testing::TestWithParam<VideoUsage> {};

TEST_P(VideoUsageError, EndsWithStatusTwoAndNoFile) {
  const CardRun run = runCard("video-usage-" + GetParam().name, "", 1, GetParam().options);
  EXPECT_EQ(run.status, 2);
  for (const auto& entry : fs::directory_iterator(run.dir))
    EXPECT_EQ(entry.path().extension().string().find(".mp"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Options, VideoUsageError,
    testing::Values(
        VideoUsage{"beyondAnyH264Level", {"--video", "v.mp4", "--video-size", "7680x5760"}},
        VideoUsage{"widerThan4K", {"--video", "v.mp4", "--video-size", "3842x2160"}},
        VideoUsage{"smallerThan320x240", {"--video", "v.mp4", "--video-size", "318x240"}},
        VideoUsage{"oddHeight", {"--video", "v.mp4", "--video-size", "644x483"}},
        VideoUsage{"oddWidth", {"--video", "v.mp4", "--video-size", "1001x700"}},
        VideoUsage{"videoFpsZero", {"--video", "v.mp4", "--video-fps", "0"}},
        VideoUsage{"videoFps61", {"--video", "v.mp4", "--video-fps", "61"}},
        VideoUsage{"quality", {"--video", "v.mp4", "--video-quality", "best"}},
        VideoUsage{"container", {"--video", "v.avi"}},
        VideoUsage{"unpaced", {"--video", "v.mp4", "--fps", "0"}}),
    [](const testing::TestParamInfo<VideoUsage>& info) { return info.param.name; });

// The sender's words are in the video for the title's 5 s: the frame at 4.5 s is the title,
// the one at 5.5 s the picture.
TEST(VideoWords, TheTitleWithTheWordsFillsTheFirstFiveSeconds) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the video";
  const CardRun run = runCard("video-words", "", 6,
                              {"--video", "card.mp4", "--greeting", "Joyeux No\xC3\xABl", "--from",
                               "Love, Ann", "--shot", "4.5=title.png", "--shot", "5.5=snow.png"});
  ASSERT_EQ(run.status, 0);
  const std::vector<uint8_t> title = scaledShot(run.dir / "title.png", 960, 720);
  const std::vector<uint8_t> snow = scaledShot(run.dir / "snow.png", 960, 720);
  for (const auto& [index, shown, other] : {std::tuple{135, &title, &snow}, {165, &snow, &title}}) {
    const fs::path frame = run.dir / ("frame" + std::to_string(index) + ".png");
    output("ffmpeg -v error -y -i '" + (run.dir / "card.mp4").string() + "' -vf 'select=eq(n\\," +
           std::to_string(index) + ")' -vsync 0 -frames:v 1 '" + frame.string() + "'");
    const RgbImage decoded = readPng(frame.string());
    EXPECT_LT(meanDifference(*shown, decoded.rgb) * 4, meanDifference(*other, decoded.rgb))
        << "frame " << index;
  }
}

}  // namespace
}  // namespace xmas::e2e

namespace xmas::e2e {
namespace {

// Other shapes than 4:3 show the card whole between black bars: a story for a phone, 1080 wide
// and 1920 high, has the 1080x810 picture in its middle.
TEST(VideoShape, APhoneStoryIsTheCardLetterboxedOnBlack) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the video";
  const CardRun run =
      runCard("video-story", "", 6,
              {"--video", "story.mp4", "--video-size", "1080x1920", "--shot", "5=at5.png"});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(probe(run.dir / "story.mp4", "stream=width,height").find("width=1080\nheight=1920"),
            std::string::npos);
  const RgbImage frame = test::videoFrame(run.dir / "story.mp4", 150);
  ASSERT_EQ(frame.width, 1080);
  ASSERT_EQ(frame.height, 1920);
  const std::vector<uint8_t> expected =
      test::shotInFrame(readPng((run.dir / "at5.png").string()), 1080, 1920);
  EXPECT_LT(test::meanAbsoluteDifference(expected, frame.rgb), 0.05);
  // The bars, 555 rows above and below the picture, are black.
  for (const int y : {0, 300, 540, 1380, 1600, 1919}) {
    double sum = 0;
    for (int x = 0; x < 1080; ++x)
      for (int c = 0; c < 3; ++c) sum += frame.rgb[(size_t(y) * 1080 + size_t(x)) * 3 + size_t(c)];
    EXPECT_LT(sum / (1080 * 3), 3.0) << "row " << y;
  }
}

// The video's own rate is not the snow's: at 60 frames a second the snow still falls 30 passes
// a second, each pass shown on two frames.
TEST(VideoRate, SixtyFramesASecondWithTheSnowAtThirtyPasses) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the video";
  const CardRun run = runCard("video-fps60", "", 6, {"--video", "v.mp4", "--video-fps", "60"});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(probe(run.dir / "v.mp4", "stream=r_frame_rate").find("r_frame_rate=60/1"),
            std::string::npos);
  EXPECT_NE(probe(run.dir / "v.mp4", "stream=nb_frames").find("nb_frames=360"), std::string::npos);
  // Passes over the last second of the run: 30, as without a video.
  std::istringstream lines(run.trace);
  int inLastSecond = 0;
  for (std::string line; std::getline(lines, line);) {
    const double t = std::stod(line);
    if (line.find(" pass ") != std::string::npos && t >= 5.0 && t < 6.0) ++inLastSecond;
  }
  EXPECT_NEAR(inLastSecond, 30, 1);
}

// A WebM file has its index (the Cues) before the pictures, so that a player reading it over
// the network can seek before it has it all.
TEST(VideoWebm, IsVp9AndOpusWithTheCuesFirst) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the video";
  const CardRun run = runCard("video-webm", "", 12, {"--video", "card.webm"});
  ASSERT_EQ(run.status, 0);
  const fs::path file = run.dir / "card.webm";
  EXPECT_EQ(probe(file, "stream=codec_name,width,height"),
            "codec_name=vp9\nwidth=960\nheight=720\ncodec_name=opus\n");
  EXPECT_NEAR(std::stod(probe(file, "format=duration").substr(9)), 12.0, 0.03);
  const std::vector<std::string> order = segmentElements(file);
  const auto cues = std::find(order.begin(), order.end(), "Cues");
  ASSERT_NE(cues, order.end());
  EXPECT_LT(cues, std::find(order.begin(), order.end(), "Cluster"))
      << testing::PrintToString(order);
}

// Muted, the run's recordings are silent while the music goes on playing.
TEST(VideoSound, MuteSilencesTheWavAndTheVideoWhileTheMusicRuns) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the video";
  const CardRun run =
      runCard("video-mute", "", 6,
              {"--mute", "--wav", "card.wav", "--video", "v.webm", "--tone-log", "tones.csv"});
  ASSERT_EQ(run.status, 0);
  const WavSound wav = readWav16((run.dir / "card.wav").string());
  ASSERT_EQ(wav.samples.size(), 6u * 48000);
  EXPECT_TRUE(
      std::all_of(wav.samples.begin(), wav.samples.end(), [](int16_t s) { return s == 0; }));
  output("ffmpeg -v error -y -i '" + (run.dir / "v.webm").string() +
         "' -vn -ac 1 -ar 48000 -c:a pcm_s16le '" + (run.dir / "track.wav").string() + "'");
  const WavSound track = readWav16((run.dir / "track.wav").string());
  ASSERT_GT(track.samples.size(), 5u * 48000);
  EXPECT_TRUE(std::all_of(track.samples.begin(), track.samples.end(),
                          [](int16_t s) { return std::abs(s) <= 1; }));
  // The tone log has the notes the player took: the music ran.
  const std::string tones = slurp(run.dir / "tones.csv");
  EXPECT_GT(std::count(tones.begin(), tones.end(), '\n'), 20);
}

}  // namespace
}  // namespace xmas::e2e
