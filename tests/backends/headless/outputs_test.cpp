// What a headless run writes: tone log and page shots (the formats are tested in tests/io).

#include <array>
#include <filesystem>
#include <string>

#include "headless_fixture.h"
#include "io/png_file.h"

namespace xmas::test_support {
namespace {

// Runs a headless platform for a few milliseconds of card time and checks the files and warnings
// it leaves. Each test sets the outputs in HeadlessOptions, shows a page or text, reports card
// events, and lets runToEnd reach the time limit and finish the run; the files are read only after
// that. The tick handler gets its platform and call count through a context pointer, which must
// stay valid while ticks run.
struct ToneContext {
  HeadlessPlatform* platform;
  int calls = 0;
};

// Takes an entry on the first and third tick, as the player would.
void takeEntries(void* context) {
  auto* c = static_cast<ToneContext*>(context);
  ++c->calls;
  if (c->calls == 1) c->platform->toneEntryTaken(true, 37, 18);
  if (c->calls == 3) c->platform->toneEntryTaken(false, 262, 2711);
}

using HeadlessRun = HeadlessTest;

TEST_F(HeadlessRun, WritesToneLogTraceAndTextDumpAtTheEnd) {
  HeadlessOptions o;
  o.until = 0.02;
  o.toneLogPath = file("tones.csv");
  o.tracePath = file("trace.txt");
  o.textDumpPath = file("text.txt");
  HeadlessPlatform p{o};
  // Four idle() calls bring card time to 4 ms, hence 0.004 in the trace. Ticks are numbered from
  // the start of the run, so the handler's first and third calls are logged as ticks 3 and 5.
  for (int i = 0; i < 4; ++i) p.idle();  // ticks 1 and 2 pass untaken
  ToneContext context{&p};
  p.takeTick(&takeEntries, &context);
  p.cardEvent(CardEvent::PhraseStep, 1);
  TextCells cells{};
  cells[0].character = 'X';
  p.showText(cells, 1, 2);
  runToEnd(p);
  EXPECT_EQ(slurp(o.toneLogPath), "tick,counted,ticks,divisor\n3,1,37,18\n5,0,262,2711\n");
  EXPECT_EQ(slurp(o.tracePath), "0.004 phrase 1\n");
  const std::string dump = slurp(o.textDumpPath);
  EXPECT_EQ(dump.substr(0, 2), "X ");
  // 25 rows of 81 bytes and 25 of 161: 2025 + 4025 = 6050.
  EXPECT_EQ(dump.size(), 25u * 81 + 25u * 161);
}

// A page of colour 9 through a palette whose entry 9 is light blue (value 57).
struct Page {
  std::array<std::array<uint8_t, PLANE_BYTES>, PLANE_COUNT> planes{};
  std::array<uint8_t, 16> palette{};
  // The view only points into this Page's arrays, so the Page must outlive every use of the view.
  DisplayView view() const {
    DisplayView v;
    for (int i = 0; i < PLANE_COUNT; ++i) v.planes[i] = planes[i].data();
    v.palette = palette.data();
    return v;
  }
  Page() {
    // Planes 0 and 3 carry bits 1 and 8 of the colour index: 1 + 8 = 9 for each pixel.
    planes[0].fill(0xFF);
    planes[3].fill(0xFF);
    palette[9] = 57;
  }
};

TEST_F(HeadlessRun, ShotsAtATimeAndAtAPassSaveTheShownPage) {
  HeadlessOptions o;
  o.until = 0.01;
  o.shots = {parseShotSpec("0.003=" + file("time.png")),
             parseShotSpec("pass:2=" + file("pass.png")),
             parseShotSpec("pass:1=" + file("early.png"))};
  HeadlessPlatform p{o};
  const Page page;
  p.showCard(page.view());
  // Only pass 2 is reported, so the pass:1 shot leaves no file. Standard error is captured after
  // this event, so the empty text expected below covers just the rest of the run.
  p.cardEvent(CardEvent::SnowPass, 2);
  ::testing::internal::CaptureStderr();
  runToEnd(p);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  for (const char* name : {"time.png", "pass.png"}) {
    const RgbImage image = readPng(file(name));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 350);
    // Light blue is 85, 85, 255.
    EXPECT_EQ(image.rgb[0], 85);
    EXPECT_EQ(image.rgb[1], 85);
    EXPECT_EQ(image.rgb[2], 255);
  }
  EXPECT_FALSE(std::filesystem::exists(file("early.png")));
}

TEST_F(HeadlessRun, ShotsDueInTheTextModeOrNeverDueAreReported) {
  HeadlessOptions o;
  o.until = 0.01;
  o.shots = {parseShotSpec("0.005=" + file("late.png")), parseShotSpec("0.011=never.png"),
             parseShotSpec("pass:1=none.png")};
  HeadlessPlatform p{o};
  const Page page;
  p.showCard(page.view());
  // Text replaces the card before any time passes, so the shot at 5 ms finds no page to save.
  p.showText(TextCells{}, 1, 1);
  ::testing::internal::CaptureStderr();
  runToEnd(p);
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(file("late.png")));
  EXPECT_NE(warning.find("late.png skipped"), std::string::npos) << warning;
  EXPECT_NE(warning.find("shot 0.011=never.png not taken: the run ended at 0.010 s"),
            std::string::npos)
      << warning;
  EXPECT_NE(warning.find("shot pass:1=none.png not taken"), std::string::npos) << warning;
  // One line for each of the three shots.
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 3);
}

TEST(ShotSpec, WhenIsSecondsOrAPass) {
  const ShotSpec t = parseShotSpec("2.5=a.png");
  // Pass 0 marks a shot taken by time, which is why pass:0 is among the rejected forms below.
  EXPECT_EQ(t.pass, 0);
  EXPECT_EQ(t.milliseconds, 2500);
  EXPECT_EQ(t.path, "a.png");
  // The split is at the first equals sign; later ones belong to the path.
  const ShotSpec p = parseShotSpec("pass:12=dir/b=c.png");
  EXPECT_EQ(p.pass, 12);
  EXPECT_EQ(p.path, "dir/b=c.png");
  for (const char* bad : {"a.png", "=a.png", "2.5=", "pass:0=a.png", "pass:x=a.png", "pass:=a.png",
                          "soon=a.png", "-1=a.png"})
    EXPECT_THROW(parseShotSpec(bad), std::runtime_error) << bad;
}

}  // namespace
}  // namespace xmas::test_support
