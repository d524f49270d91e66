// A tap within 10 CSS pixels of a target chooses its nearest point; taps further away, or with
// no targets, choose nothing. The reach is in CSS pixels whatever the letterbox's scale.

#include "backends/web/portable/touch_targets.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace xmas_web {
namespace {

using xmas::DriverPoint;
using xmas::PixelRect;
using xmas::PointerTarget;

// Two buttons of the menu, as the card hands them on.
const std::vector<PointerTarget> BUTTONS = {{229, 105, 410, 124}, {229, 135, 410, 154}};

TEST(TouchedTarget, WithinReachTheNearestPointOfTheNearestTarget) {
  // The page at 1:1 CSS pixels to driver columns and rows: 640 x 350 at the origin.
  const PixelRect oneToOne{0, 0, 640, 350};
  struct Case {
    const char* what;
    double x, y;  // CSS pixels
    std::optional<DriverPoint> chosen;
  };
  const Case cases[] = {
      {"on a button: where it lands", 300.5, 110.5, DriverPoint{300, 110}},
      {"9 px above the first: its top edge", 300.5, 96, DriverPoint{300, 105}},
      {"10 px above: still", 300.5, 95, DriverPoint{300, 105}},
      {"11 px above: nothing", 300.5, 94, std::nullopt},
      {"left of a button: its left edge", 220, 140.5, DriverPoint{229, 140}},
      {"in the gap, nearer the lower", 300.5, 133, DriverPoint{300, 135}},
      {"in the gap, nearer the upper", 300.5, 127, DriverPoint{300, 124}},
      {"beside a corner, 7 px each way: 9.9 px", 222, 98, DriverPoint{229, 105}},
      {"beside a corner, 8 px each way: 11.3 px", 221, 97, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(touchedTarget(BUTTONS, oneToOne, 1.0, c.x, c.y), c.chosen);
  }
}

TEST(TouchedTarget, TheReachIsInCssPixelsThroughTheLetterbox) {
  // 1280 x 700 device pixels at 2 per CSS pixel, from device pixel 100 across: a driver column
  // is one CSS pixel, a driver row one too; 10 CSS pixels above the first button's top row
  // (driver row 105, CSS 50 + 105 = 155) is CSS 145, 11 above is 144.
  const PixelRect picture{100, 100, 1280, 700};
  EXPECT_EQ(touchedTarget(BUTTONS, picture, 2.0, 50 + 300.5, 145), (DriverPoint{300, 105}));
  EXPECT_EQ(touchedTarget(BUTTONS, picture, 2.0, 50 + 300.5, 144), std::nullopt);
  // Half the scale: the same CSS distance is twice as many driver rows.
  const PixelRect small{0, 0, 320, 175};
  EXPECT_EQ(touchedTarget(BUTTONS, small, 1.0, 150.25, 105 / 2.0 - 10), (DriverPoint{300, 105}));
  EXPECT_EQ(touchedTarget(BUTTONS, small, 1.0, 150.25, 105 / 2.0 - 11), std::nullopt);
}

TEST(TouchedTarget, NoTargetsOrNoPictureChooseNothing) {
  EXPECT_EQ(touchedTarget({}, PixelRect{0, 0, 640, 350}, 1.0, 300, 110), std::nullopt);
  EXPECT_EQ(touchedTarget(BUTTONS, PixelRect{0, 0, 0, 0}, 1.0, 300, 110), std::nullopt);
}

}  // namespace
}  // namespace xmas_web
