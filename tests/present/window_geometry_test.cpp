// The picture's place in the window and the pointer's mapping both ways.

#include "present/window_geometry.h"

#include <gtest/gtest.h>

namespace xmas {
namespace {

// The factor is the smaller of width / 640 and height / 480, rounded down: 3840 x 2160 gives 6 and
// 4, so 4 times, 2560 x 1920.
TEST(WindowGeometry, StartsAtTheLargestWholeMultipleThatFits) {
  EXPECT_EQ(chooseWindowSize(1280, 1024), (PixelSize{1280, 960}));
  EXPECT_EQ(chooseWindowSize(1920, 1040), (PixelSize{1280, 960}));
  EXPECT_EQ(chooseWindowSize(2560, 1400), (PixelSize{1280, 960}));  // the height decides
  EXPECT_EQ(chooseWindowSize(3840, 2160), (PixelSize{2560, 1920}));
  EXPECT_EQ(chooseWindowSize(800, 600), (PixelSize{640, 480}));
  EXPECT_EQ(chooseWindowSize(600, 400), (PixelSize{640, 480}));  // never below 1x
}

TEST(WindowGeometry, LetterboxKeepsFourToThree) {
  EXPECT_EQ(letterbox(1280, 960), (PixelRect{0, 0, 1280, 960}));
  // 1080 * 4 / 3 = 1440 columns, and half of the 480 left over puts the picture at 240.
  EXPECT_EQ(letterbox(1920, 1080), (PixelRect{240, 0, 1440, 1080}));
  EXPECT_EQ(letterbox(1280, 1024), (PixelRect{0, 32, 1280, 960}));
  EXPECT_EQ(letterbox(641, 480), (PixelRect{0, 0, 640, 480}));
}

TEST(WindowGeometry, PrescaleFactorsAreWholeAndFit) {
  EXPECT_EQ(prescaleFactors({0, 0, 640, 480}), (PixelSize{1, 1}));
  EXPECT_EQ(prescaleFactors({0, 0, 1280, 960}), (PixelSize{2, 2}));
  // 1440 / 640 = 2.25 and 1080 / 350 = 3.09, each rounded down on its own axis, so the two may
  // differ.
  EXPECT_EQ(prescaleFactors({240, 0, 1440, 1080}), (PixelSize{2, 3}));
  EXPECT_EQ(prescaleFactors({0, 0, 2880, 2160}), (PixelSize{4, 6}));
}

TEST(WindowGeometry, WindowPointsMapToTheDriverAndClamp) {
  struct Case {
    PixelRect picture;
    int wx, wy;
    DriverPoint driver;
  };
  const PixelRect full{0, 0, 1280, 960};
  const PixelRect wide{240, 0, 1440, 1080};
  // Row 950 gives 950 * 350 / 960 = 346.4, so 346. Column 239 is one left of the wide picture and
  // clamps to 0.
  for (const Case& c :
       {Case{full, 0, 0, {0, 0}}, Case{full, 640, 480, {320, 175}},
        Case{full, 1279, 959, {639, 349}}, Case{full, 10, 950, {5, 346}},
        Case{full, -40, 2000, {0, 349}}, Case{wide, 240, 0, {0, 0}}, Case{wide, 239, 500, {0, 162}},
        Case{wide, 1679, 1079, {639, 349}}, Case{wide, 1800, -3, {639, 0}}}) {
    EXPECT_EQ(windowToDriver(c.picture, c.wx, c.wy), c.driver) << c.wx << "," << c.wy;
  }
}

TEST(WindowGeometry, DriverPointsMapToTheWindowAndBack) {
  const PixelRect full{0, 0, 1280, 960};
  EXPECT_EQ(driverToWindow(full, 0, 0), (WindowPoint{1, 1}));
  // The middle of the driver's pixel, rounded down: 100.5 * 1280 / 640 = 201 and 50.5 * 960 / 350
  // = 138.5, so 138.
  EXPECT_EQ(driverToWindow(full, 100, 50), (WindowPoint{201, 138}));
  EXPECT_EQ(driverToWindow({240, 0, 1440, 1080}, 639, 349), (WindowPoint{1678, 1078}));
  for (const PixelRect picture : {full, PixelRect{240, 0, 1440, 1080}, PixelRect{0, 0, 640, 480},
                                  PixelRect{5, 7, 1000, 750}}) {
    for (int x = 0; x < 640; x += 7) {
      for (int y = 0; y < 350; y += 5) {
        const WindowPoint w = driverToWindow(picture, x, y);
        // At 640 x 480 a driver row is only 1.37 window rows tall, so the rounding of both
        // mappings must agree for the same point to return.
        ASSERT_EQ(windowToDriver(picture, w.x, w.y), (DriverPoint{x, y}))
            << picture.width << "x" << picture.height << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace xmas
