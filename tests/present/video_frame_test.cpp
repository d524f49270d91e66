// A video's frame follows the shown page as a whole scale of it would, while scaling only what
// changed: black for no page, bars around the 4:3 picture, and no change reported when
// nothing changed.

#include "present/video_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "display/primitives.h"
#include "display/surface.h"
#include "machine/page_pixels.h"
#include "present/sharp_scaler.h"
#include "present/window_geometry.h"
#include "support/surface_fixture.h"

namespace xmas {
namespace {

using test_support::shownView;

constexpr uint32_t BLACK = 0xFF000000u;

// The frame made from nothing: the whole page scaled at once into the letterbox.
std::vector<uint32_t> wholeScale(const DisplayView& view, int width, int height) {
  std::vector<uint32_t> page(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT);
  pageToArgb(view, page.data());
  const PixelRect place = letterbox(width, height);
  SharpScaler scaler;
  scaler.resize({place.width, place.height});
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height, BLACK);
  scaler.scale(page.data(), frame.data() + place.y * width + place.x, width * 4);
  return frame;
}

std::vector<uint32_t> pixelsOf(const VideoFrame& f) {
  return {f.pixels(), f.pixels() + static_cast<size_t>(f.width()) * f.height()};
}

struct FrameShape {
  int width, height;
};

class VideoFrameTest : public ::testing::TestWithParam<FrameShape> {};

TEST_P(VideoFrameTest, FollowsThePageAsAWholeScaleWould) {
  const auto [width, height] = GetParam();
  auto s = std::make_unique<Surface>();
  setCardScreen(*s, 0, 0);
  VideoFrame frame(width, height);
  const std::vector<uint32_t> black(static_cast<size_t>(width) * height, BLACK);

  // No page yet: black, and nothing to say changed.
  EXPECT_FALSE(frame.show(nullptr));
  EXPECT_EQ(pixelsOf(frame), black);

  DisplayView view = shownView(*s);
  fillBox(*s, 10, 10, 300, 200, 4);
  EXPECT_TRUE(frame.show(&view));
  EXPECT_EQ(pixelsOf(frame), wholeScale(view, width, height));

  // Nothing drawn: the same frame, unchanged.
  EXPECT_FALSE(frame.show(&view));

  // A few pixels: only they are scaled again, and the frame is the whole scale of the page.
  setPixel(*s, 400, 300, 14);
  setPixel(*s, 639, 349, 2);
  EXPECT_TRUE(frame.show(&view));
  EXPECT_EQ(pixelsOf(frame), wholeScale(view, width, height));

  // The text screen: black, once; then the page again, whole, though it did not change.
  EXPECT_TRUE(frame.show(nullptr));
  EXPECT_EQ(pixelsOf(frame), black);
  EXPECT_FALSE(frame.show(nullptr));
  EXPECT_TRUE(frame.show(&view));
  EXPECT_EQ(pixelsOf(frame), wholeScale(view, width, height));
}

INSTANTIATE_TEST_SUITE_P(Shapes, VideoFrameTest,
                         ::testing::Values(FrameShape{640, 480}, FrameShape{960, 720},
                                           FrameShape{1080, 1080}, FrameShape{1080, 1920}));

}  // namespace
}  // namespace xmas
