// The SDL platform in a real window (only where DISPLAY is set; CI runs Xvfb): the shown page
// on screen, the pointer and the keyboard driven by xdotool.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "display/image_block.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "io/png_file.h"
#include "machine/page_pixels.h"
#include "present/sharp_scaler.h"
#include "present/window_geometry.h"

namespace xmas {
namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

// "X=12\nY=34\n..." from xdotool's --shell output.
int shellValue(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + "=");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    if (run("command -v xdotool").empty()) GTEST_SKIP() << "no xdotool";
    platform_ = makeSdlPlatform({.fullscreen = false, .mute = true, .tracePath = {}});
    MouseRegisters reset{};
    platform_->mouseService(reset);
    ASSERT_EQ(reset.ax, 0xFFFF) << "DISPLAY is set but no window system answers";
    surface_ = std::make_unique<Surface>();
    surface_->platform = platform_.get();
    setCardScreen(*surface_, 0, 0);  // opens the window
    window_ = run("timeout 10 xdotool search --sync --name 'Merry Christmas' | head -1");
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
    ASSERT_FALSE(window_.empty());
    pumpFor(std::chrono::milliseconds(200));
  }

  void TearDown() override {
    if (platform_) platform_->finishRun(0);
  }

  void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) platform_->idle();
  }

  // Pumps until the pointer driver answers the position, or two seconds have passed.
  MouseRegisters statusWhen(auto done) {
    MouseRegisters r{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
      platform_->idle();
      r = MouseRegisters{3, 0, 0, 0};
      platform_->mouseService(r);
    } while (!done(r) && std::chrono::steady_clock::now() < end);
    return r;
  }

  std::string file(const std::string& name) const {
    return (std::filesystem::path(XMAS_BINARY_DIR) / ("sdl-window-" + name)).string();
  }

  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Surface> surface_;
  std::string window_;
};

// A sheet of every primitive: lines in all colours, styled lines, boxes, filled boxes, and a
// captured block put back with COPY and XOR.
void drawSheet(Surface& s) {
  fillBox(s, 0, 0, 639, 349, 1);
  for (int16_t i = 0; i < 16; ++i) {
    drawLine(s, 10, static_cast<int16_t>(10 + 6 * i), 300, static_cast<int16_t>(40 + 9 * i), i);
    drawLine(s, static_cast<int16_t>(320 + 18 * i), 10, static_cast<int16_t>(330 + 18 * i), 170,
             static_cast<int16_t>(15 - i), 0xF0F0);
    fillBox(s, static_cast<int16_t>(10 + 38 * i), 200, static_cast<int16_t>(40 + 38 * i), 250, i);
    drawBox(s, static_cast<int16_t>(8 + 38 * i), 198, static_cast<int16_t>(42 + 38 * i), 252,
            static_cast<int16_t>((i + 8) % 16));
  }
  drawBox(s, 0, 0, 639, 349, 15);
  std::vector<uint16_t> block(static_cast<size_t>(blockSizeBytes(120, 60) / 2 + 1));
  captureBlock(s, 10, 190, 129, 249, block);
  putBlock(s, 20, 270, block, PUT_COPY);
  putBlock(s, 300, 270, block, PUT_XOR);
}

double meanAbsoluteDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// The window is 1280 x 960 on Xvfb's 1280 x 1024 screen; its screenshot, scaled back to
// 640 x 350, is the page through the palette but for the softened seams.
TEST_F(SdlWindowTest, TheShownPageIsOnTheScreen) {
  drawSheet(*surface_);
  pumpFor(std::chrono::milliseconds(300));
  const std::string shot = file("shot.png"), small = file("shot-640x350.png");
  run("import -window " + window_ + " " + shot);
  run("convert " + shot + " -resize 640x350! " + small);
  const RgbImage seen = readPng(small);
  ASSERT_EQ(seen.width, PAGE_WIDTH);
  ASSERT_EQ(seen.height, PAGE_HEIGHT);

  DisplayView view;
  for (int p = 0; p < PLANE_COUNT; ++p) view.planes[p] = surface_->pages[0].planes[p].data();
  view.palette = surface_->palette.data();
  std::vector<uint8_t> expected(PAGE_WIDTH * PAGE_HEIGHT * 3);
  pageToRgb(view, expected.data());
  const double difference = meanAbsoluteDifference(seen.rgb, expected);
  std::printf("screenshot against the page: mean absolute difference %.2f of 255\n", difference);
  EXPECT_LT(difference, 8.0);

  // The same measure tells a different page apart: the sheet without its lines and blocks.
  fillBox(*surface_, 0, 0, 639, 349, 1);
  pageToRgb(view, expected.data());
  EXPECT_GT(meanAbsoluteDifference(seen.rgb, expected), 3 * difference);
}

// Snow as the card makes it: the picture copied back over the last flakes, new flakes drawn,
// again and again. The window redraws only what was drawn, and its picture is then the one
// the sharp scaler makes of the whole page, pixel for pixel: no flake left behind.
TEST_F(SdlWindowTest, SnowLeavesNoFlakeBehind) {
  drawSheet(*surface_);
  copyPage(*surface_, 0, 1);  // page 1: the picture
  pumpFor(std::chrono::milliseconds(100));
  uint32_t seed = 7;
  for (int pass = 0; pass < 40; ++pass) {
    copyPage(*surface_, 1, 0);
    for (int flake = 0; flake < 200; ++flake) {
      seed = seed * 1103515245u + 12345u;
      const auto x = static_cast<int16_t>((seed >> 8) % 639);
      const auto y = static_cast<int16_t>((seed >> 4) % 349);
      setPixel(*surface_, x, y, 15);
      setPixel(*surface_, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), 8);
    }
    pumpFor(std::chrono::milliseconds(20));
  }
  pumpFor(std::chrono::milliseconds(100));
  const std::string shot = file("snow.png");
  run("import -window " + window_ + " " + shot);
  const RgbImage seen = readPng(shot);
  ASSERT_EQ(seen.width, 1280);
  ASSERT_EQ(seen.height, 960);

  DisplayView view;
  for (int p = 0; p < PLANE_COUNT; ++p) view.planes[p] = surface_->pages[0].planes[p].data();
  view.palette = surface_->palette.data();
  std::vector<uint32_t> page(PAGE_WIDTH * PAGE_HEIGHT);
  pageToArgb(view, page.data());
  SharpScaler scaler;
  scaler.resize({seen.width, seen.height});
  std::vector<uint32_t> whole(static_cast<size_t>(seen.width) * seen.height);
  scaler.scale(page.data(), whole.data(), seen.width * 4);
  size_t differing = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    const uint8_t* rgb = seen.rgb.data() + 3 * i;
    const uint32_t argb = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    differing += argb != whole[i];
  }
  EXPECT_EQ(differing, 0u) << "of " << whole.size() << " pixels";
}

TEST_F(SdlWindowTest, APaletteChangeShowsWithinAFrame) {
  fillBox(*surface_, 0, 0, 639, 349, 0);
  pumpFor(std::chrono::milliseconds(100));
  setColors(*surface_, std::nullopt, 4);  // index 0 shows red
  pumpFor(std::chrono::milliseconds(50));
  const std::string shot = file("red.png");
  run("import -window " + window_ + " " + shot);
  const RgbImage seen = readPng(shot);
  ASSERT_GT(seen.width, 0);
  const size_t centre = (static_cast<size_t>(seen.height / 2) * seen.width + seen.width / 2) * 3;
  EXPECT_EQ(seen.rgb[centre], 170);
  EXPECT_EQ(seen.rgb[centre + 1], 0);
  EXPECT_EQ(seen.rgb[centre + 2], 0);
}

TEST_F(SdlWindowTest, ThePointerFollowsTheMouseThroughTheLetterbox) {
  run("xdotool mousemove --window " + window_ + " 640 480");
  MouseRegisters r = statusWhen([](const MouseRegisters& m) { return m.cx == 320; });
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 175);
  run("xdotool mousemove --window " + window_ + " 10 950");
  r = statusWhen([](const MouseRegisters& m) { return m.cx == 5; });
  EXPECT_EQ(r.cx, 5);
  EXPECT_EQ(r.dx, 346);

  run("xdotool mousedown 1");
  r = statusWhen([](const MouseRegisters& m) { return m.bx != 0; });
  EXPECT_EQ(r.bx, 1);
  run("xdotool mouseup 1");
  r = statusWhen([](const MouseRegisters& m) { return m.bx == 0; });
  EXPECT_EQ(r.bx, 0);
  run("xdotool mousedown 3");
  r = statusWhen([](const MouseRegisters& m) { return m.bx != 0; });
  EXPECT_EQ(r.bx, 2);
  run("xdotool mouseup 3");
  statusWhen([](const MouseRegisters& m) { return m.bx == 0; });
}

TEST_F(SdlWindowTest, MovingThePointerWarpsTheSystemCursor) {
  MouseRegisters move{4, 0, 100, 50};
  platform_->mouseService(move);
  pumpFor(std::chrono::milliseconds(100));
  const std::string where = run("xdotool getmouselocation --shell");
  const std::string window = run("xdotool getwindowgeometry --shell " + window_);
  // Driver (100, 50) is window pixel (201, 138) in a 1280 x 960 picture.
  EXPECT_EQ(shellValue(where, "X") - shellValue(window, "X"), 201);
  EXPECT_EQ(shellValue(where, "Y") - shellValue(window, "Y"), 138);
  const MouseRegisters r = statusWhen([](const MouseRegisters&) { return true; });
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 50);
}

TEST_F(SdlWindowTest, KeysArriveOnceEachInOrder) {
  run("xdotool windowfocus --sync " + window_);
  pumpFor(std::chrono::milliseconds(100));
  while (!platform_->readKey().empty()) {
  }
  run("xdotool key Escape && xdotool type sX && xdotool key Up Return KP_Enter");
  const std::vector<std::string> expected = {"\x1b", "s", "X", std::string{'\0', 72}, "\r", "\r"};
  std::vector<std::string> keys;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (keys.size() < expected.size() && std::chrono::steady_clock::now() < end) {
    platform_->idle();
    for (std::string k = platform_->readKey(); !k.empty(); k = platform_->readKey())
      keys.push_back(k);
  }
  pumpFor(std::chrono::milliseconds(200));  // anything delivered twice would come now
  for (std::string k = platform_->readKey(); !k.empty(); k = platform_->readKey())
    keys.push_back(k);
  EXPECT_EQ(keys, expected);
  EXPECT_FALSE(platform_->closeRequested());
}

// A resize under a resting pointer is no move: the driver keeps its place, and the system
// cursor is put back over it in the new picture.
TEST_F(SdlWindowTest, AResizeKeepsTheDriverPointAndMovesTheCursorToIt) {
  run("xdotool mousemove --window " + window_ + " 300 300");
  const MouseRegisters before =
      statusWhen([](const MouseRegisters& m) { return m.cx == 150 && m.dx == 109; });
  ASSERT_EQ(before.cx, 150);
  ASSERT_EQ(before.dx, 109);
  for (const PixelSize size : {PixelSize{900, 700}, PixelSize{1280, 960}}) {
    run("xdotool windowsize " + window_ + " " + std::to_string(size.width) + " " +
        std::to_string(size.height));
    pumpFor(std::chrono::milliseconds(400));
    const MouseRegisters after = statusWhen([](const MouseRegisters&) { return true; });
    EXPECT_EQ(after.cx, 150) << size.width;
    EXPECT_EQ(after.dx, 109) << size.width;
    const std::string where = run("xdotool getmouselocation --shell");
    const std::string window = run("xdotool getwindowgeometry --shell " + window_);
    ASSERT_EQ(shellValue(window, "WIDTH"), size.width);
    const WindowPoint expected = driverToWindow(letterbox(size.width, size.height), 150, 109);
    EXPECT_EQ(shellValue(where, "X") - shellValue(window, "X"), expected.x) << size.width;
    EXPECT_EQ(shellValue(where, "Y") - shellValue(window, "Y"), expected.y) << size.width;
  }
}

// Nobody sees an unmapped window: the snow's passes may gather (the platform gives them slack)
// and its sleeps grow long. The tick's call for the next phrase must still end such a sleep at
// once, and so must the window being shown again, which takes the slack away.
TEST_F(SdlWindowTest, AHiddenWindowSleepsLongButWakesAtOnce) {
  using namespace std::chrono;
  EXPECT_EQ(platform_->passSlackMicroseconds(), 0) << "shown";
  run("xdotool windowunmap " + window_);
  const auto hiding = steady_clock::now() + seconds(2);
  while (platform_->passSlackMicroseconds() == 0 && steady_clock::now() < hiding) platform_->idle();
  const int64_t slack = platform_->passSlackMicroseconds();
  ASSERT_GE(slack, 200000) << "no slack while unmapped";

  // Asleep until a pass due now plus its slack, woken by the tick 100 ms in.
  const auto asleep = steady_clock::now();
  std::thread tick([this] {
    std::this_thread::sleep_for(milliseconds(100));
    platform_->wakeCardFlow();
  });
  platform_->idleUntil(platform_->steadyMicroseconds() + slack);
  const auto woken = duration_cast<milliseconds>(steady_clock::now() - asleep).count();
  tick.join();
  std::printf("slack %lld ms; the tick's call ended the sleep after %lld ms\n",
              static_cast<long long>(slack / 1000), static_cast<long long>(woken));
  EXPECT_GE(woken, 90);
  // Ended by the call, not by the slack running out: well short of the whole sleep, with room
  // for a machine loaded by other builds or slowed by the sanitizers.
  EXPECT_LT(woken, slack / 1000 * 3 / 4);

  // Shown again: the first sleep ends on the window's own news, and the slack is gone.
  run("xdotool windowmap " + window_);
  const auto mapped = steady_clock::now();
  platform_->idleUntil(platform_->steadyMicroseconds() + slack);
  const auto answered = duration_cast<milliseconds>(steady_clock::now() - mapped).count();
  EXPECT_LT(answered, slack / 2000) << "ms to answer the map";
  const auto showing = steady_clock::now() + seconds(2);
  while (platform_->passSlackMicroseconds() != 0 && steady_clock::now() < showing)
    platform_->idle();
  EXPECT_EQ(platform_->passSlackMicroseconds(), 0) << "shown again";
}

}  // namespace
}  // namespace xmas
