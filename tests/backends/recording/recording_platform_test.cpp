// The recording host against the headless card's video feed: for the same options, every frame
// and every sample alike, so that a video made from it is the native `--video`'s.

#include "backends/recording/recording_platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "backends/headless/headless_platform.h"
#include "machine/page_pixels.h"

namespace xmas {
namespace {

// Runs the same card on the headless platform's video feed and on the recording platform, and
// compares what comes out. Both runs pass their frame and sound callbacks into a Recorded, which
// turns each page into pixels on the spot, keeps an empty frame for the text screen and joins the
// sound blocks into one stream. Whole runs can then be compared with plain equality, whatever
// block sizes the sound came in.
struct Recorded {
  std::vector<std::vector<uint32_t>> frames;  // empty: the text screen
  std::vector<int16_t> samples;
  int status = -1;

  void frame(const DisplayView* page) {
    std::vector<uint32_t> pixels;
    if (page) {
      pixels.resize(size_t{PAGE_WIDTH} * PAGE_HEIGHT);
      pageToArgb(*page, pixels.data());
    }
    frames.push_back(std::move(pixels));
  }
  void sound(std::span<const int16_t> s) { samples.insert(samples.end(), s.begin(), s.end()); }
};

CardOptions wordsCard() {
  CardOptions card;
  card.picturePath = XMAS_BINARY_DIR "/xmas.ddr";
  card.greeting = "Happy Holidays!";
  card.from = "Love, Ann and Tom";
  return card;
}

Recorded headlessRun(const CardOptions& card, double seconds, int fps) {
  // Declared before the platform, so it is destroyed after it: the callbacks hold references to
  // it.
  Recorded out;
  HeadlessOptions options;
  options.until = seconds;
  options.video.path = "unused.mp4";  // the feed alone: no encoder behind it
  options.video.framesPerSecond = fps;
  options.video.frame = [&](const DisplayView* page) { out.frame(page); };
  options.video.sound = [&](std::span<const int16_t> s) { out.sound(s); };
  options.video.finish = [](int64_t) {};
  auto platform = makeHeadlessPlatform(options);
  out.status = runCardToEnd(*platform, card);
  return out;
}

// A file that cannot be opened gives an empty string, not an error, so callers that need the bytes
// must check the size.
std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The card recorded with the bytes of its picture file, or with the given picture.
Recorded recordingRun(const CardOptions& card, double seconds, int fps,
                      std::optional<std::string> picture = std::nullopt) {
  Recorded out;
  RecordingOptions options;
  // The test is whether a picture was passed, not whether it has bytes: an empty string is used as
  // given, and only nullopt reads the card's file.
  options.picture = picture ? *picture : fileBytes(card.picturePath);
  options.untilMilliseconds = static_cast<int64_t>(seconds * 1000);
  options.framesPerSecond = fps;
  int64_t expected = 0;
  options.frame = [&](const DisplayView* page, int64_t index) {
    // Frame indexes must run 0, 1, 2 and so on, with no gap or repeat.
    EXPECT_EQ(index, expected++);
    out.frame(page);
  };
  options.sound = [&](std::span<const int16_t> s) { out.sound(s); };
  auto platform = makeRecordingPlatform(options);
  out.status = runCardToEnd(*platform, card);
  return out;
}

TEST(RecordingPlatform, FramesAndSamplesAreTheHeadlessCardsOwn) {
  const CardOptions card = wordsCard();
  // At 25 frames a second a frame lasts exactly 40 ms; at 30 it lasts 33.33 ms, so frame times
  // fall between milliseconds.
  for (const int fps : {30, 25}) {
    const Recorded native = headlessRun(card, 10, fps);
    const Recorded recorded = recordingRun(card, 10, fps);
    EXPECT_EQ(recorded.status, 0);
    // 300 frames at 30 a second, 250 at 25. These size checks stop the test before the loop below
    // could index past the shorter run.
    ASSERT_EQ(recorded.frames.size(), size_t(10 * fps)) << fps;
    ASSERT_EQ(native.frames.size(), recorded.frames.size()) << fps;
    for (size_t k = 0; k < native.frames.size(); ++k)
      ASSERT_EQ(native.frames[k], recorded.frames[k]) << "frame " << k << " at " << fps << " fps";
    // The sample count depends on the run's length alone, not on the frame rate.
    EXPECT_EQ(recorded.samples.size(), size_t{10 * AUDIO_SAMPLE_RATE});
    EXPECT_EQ(native.samples, recorded.samples) << fps;
  }
}

// The picture is the bytes the host gives, whatever name the card opens; none is reported.
TEST(RecordingPlatform, APictureInMemoryIsThePictureFile) {
  CardOptions card = wordsCard();
  const std::string bytes = fileBytes(card.picturePath);
  // Without this, an unreadable picture would make both runs below fail alike and still compare
  // equal.
  ASSERT_GT(bytes.size(), 1000u);
  const Recorded fromFile = recordingRun(card, 4, 30);
  // A path that should not exist: equal frames then show that the bytes came from memory.
  card.picturePath = "/nowhere/card.ddr";
  const Recorded fromMemory = recordingRun(card, 4, 30, bytes);
  EXPECT_EQ(fromMemory.frames, fromFile.frames);
  const Recorded missing = recordingRun(card, 4, 30, "");
  EXPECT_NE(missing.status, 0) << "the missing file is reported";
  // Also shows that 4 seconds are enough for the picture to affect the frames, so the equality
  // above is not just that of two title screens.
  EXPECT_NE(missing.frames, fromFile.frames);
}

TEST(RecordingPlatform, TheRunShowsTheTitleThenThePictureAndSounds) {
  const Recorded r = recordingRun(wordsCard(), 10, 30);
  ASSERT_EQ(r.frames.size(), 300u);
  // Frame 3 is 100 ms in; not empty means that a card page, not the text screen, is already shown.
  EXPECT_FALSE(r.frames[3].empty());
  EXPECT_NE(r.frames[3], r.frames[299]) << "the picture follows the title";
  EXPECT_NE(r.frames[298], r.frames[299]) << "the snow moves";
  size_t loud = 0;
  for (int16_t s : r.samples) loud += s != 0;
  // Ten seconds must hold more than a quarter of non-zero samples, so a short blip does not pass.
  EXPECT_GT(loud, r.samples.size() / 4) << "the carols play";
}

}  // namespace
}  // namespace xmas
