// The whole card, headless, driven by short input scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "card_runner.h"

namespace xmas::e2e {
namespace {

constexpr uint8_t BLACK = 0, GREEN = 2, RED = 4, LIGHT_GREY = 7, DARK_GREY = 8, WHITE = 15;

int countColour(const std::vector<uint8_t>& shot, int x1, int y1, int x2, int y2, uint8_t c) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += at(shot, x, y) == c;
  return n;
}

TEST(Card, WithoutAMouseShowsTheMessageAndEndsWithStatusZero) {
  const CardRun run = runCard("no-mouse", "", 5, {"--no-mouse"});
  EXPECT_EQ(run.status, 0);
  const std::string expected = "No pointing device found!" + std::string(45, ' ') + "Xelbix(99)\n" +
                               "Sorry, this program requires a mouse." + std::string(43, ' ') +
                               "\n" + "Please load the DOS mouse drivers then reboot." +
                               std::string(34, ' ') + "\n";
  EXPECT_EQ(run.textDump.substr(0, expected.size()), expected);
  const std::size_t attributes = 25 * 81;
  ASSERT_GE(run.textDump.size(), attributes + 4 * 161);
  const std::string row1 = run.textDump.substr(attributes, 160);
  for (int c = 0; c < 25; ++c) EXPECT_EQ(row1.substr(2 * c, 2), "87") << c;
  for (int c = 70; c < 80; ++c) EXPECT_EQ(row1.substr(2 * c, 2), "01") << c;
  EXPECT_EQ(run.textDump.substr(attributes + 161, 2), "0F");
  EXPECT_EQ(run.textDump.substr(attributes + 2 * 161, 2), "07");
  EXPECT_TRUE(run.times("menu").empty());
}

TEST(Card, TitleScreenShowsReadyForHalfASecondThenThePicture) {
  const CardRun run = runCard(
      "title", "", 0.7,
      {"--shot", "0.05=ready.png", "--shot", "0.45=late.png", "--shot", "pass:1=first.png"});
  ASSERT_EQ(run.status, 0);
  const auto ready = run.shot("ready.png");
  // Stripes: green x 0..10, red 11..29, green 30..50; the last stripe is x 630..639.
  EXPECT_EQ(at(ready, 0, 5), GREEN);
  EXPECT_EQ(at(ready, 10, 5), GREEN);
  EXPECT_EQ(at(ready, 11, 5), RED);
  EXPECT_EQ(at(ready, 29, 340), RED);
  EXPECT_EQ(at(ready, 30, 340), GREEN);
  EXPECT_EQ(at(ready, 629, 20), RED);
  EXPECT_EQ(at(ready, 639, 20), GREEN);
  // The panel: white outer edge left and top, dark grey inner frame, grey face.
  EXPECT_EQ(at(ready, 65, 150), WHITE);
  EXPECT_EQ(at(ready, 300, 100), WHITE);
  EXPECT_EQ(at(ready, 70, 150), DARK_GREY);
  EXPECT_EQ(at(ready, 577, 150), DARK_GREY);
  EXPECT_EQ(at(ready, 100, 240), LIGHT_GREY);
  // The waiting line is gone; "Ready ..." is white with its black shadow.
  EXPECT_EQ(countColour(ready, 165, 210, 275, 225, LIGHT_GREY), 111 * 16);
  EXPECT_GT(countColour(ready, 280, 212, 352, 221, WHITE), 20);
  EXPECT_GT(countColour(ready, 280, 212, 353, 222, BLACK), 20);
  EXPECT_EQ(run.shot("late.png"), ready);  // still the title after 0.45 s
  const auto first = run.shot("first.png");
  EXPECT_NE(at(first, 0, 5), GREEN);  // the picture is shown
}

// Flake 1 starts at (452, 187) with speed 3, flake 2 at (186, 106) with 4, flake 3 at (9, 267)
// with 5; after one pass each is drawn as black, dark grey, light grey and white.
TEST(Card, FirstSnowPassDrawsTheKnownFlakes) {
  const CardRun run = runCard("snow", "", 0.8, {"--shot", "pass:1=pass1.png"});
  ASSERT_EQ(run.status, 0);
  const auto shot = run.shot("pass1.png");
  struct Flake {
    int x, y;
  };
  for (const Flake f : {Flake{452, 190}, {186, 110}, {9, 272}}) {
    EXPECT_EQ(at(shot, f.x + 1, f.y - 1), BLACK) << f.x;
    EXPECT_EQ(at(shot, f.x, f.y - 1), DARK_GREY) << f.x;
    EXPECT_EQ(at(shot, f.x + 1, f.y), LIGHT_GREY) << f.x;
    EXPECT_EQ(at(shot, f.x, f.y), WHITE) << f.x;
  }
  const auto passes = run.times("pass 1");
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_GE(passes[0], 0.5);
}

TEST(Card, RunsAreReproducible) {
  const std::vector<std::string> outputs = {"--shot", "pass:40=a.png", "--tone-log", "tones.csv"};
  const CardRun a = runCard("repeat-a", "1.0 move 200 200\n1.3 key s\n", 4, outputs);
  const CardRun b = runCard("repeat-b", "1.0 move 200 200\n1.3 key s\n", 4, outputs);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_EQ(a.shot("a.png"), b.shot("a.png"));
}

struct KeyCase {
  std::string key;
  std::string choice;
};

class MenuKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MenuKey, ChoosesItsButton) {
  const KeyCase& c = GetParam();
  const CardRun run = runCard("key-" + std::to_string(std::hash<std::string>{}(c.key)),
                              "1.0 move 100 100\n1.5 key " + c.key + "\n", 4);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.times("menu").size(), 1u);
  const auto chosen = run.times("choice " + c.choice);
  ASSERT_EQ(chosen.size(), 1u) << run.trace;
  EXPECT_GE(chosen[0], 1.5 + 0.15);  // the button is shown pressed for 0.15 s first
  if (c.choice == "0") {
    EXPECT_LT(chosen[0], 2.0);  // and the card ends right away
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKey,
                         ::testing::Values(KeyCase{"s", "2"}, KeyCase{"S", "2"}, KeyCase{"r", "3"},
                                           KeyCase{"R", "3"}, KeyCase{"x", "0"}, KeyCase{"X", "0"},
                                           KeyCase{"q", "0"}, KeyCase{"Q", "0"},
                                           KeyCase{"enter", "0"}, KeyCase{"esc", "1"}));

TEST(Card, AKeyOpensTheMenuAndOtherKeysAreIgnoredInIt) {
  const CardRun run =
      runCard("key-opens", "1.0 key a\n1.5 key up\n1.6 key z\n1.7 key f1\n1.8 key esc\n", 4);
  ASSERT_EQ(run.times("menu").size(), 1u);
  const auto chosen = run.times("choice 1");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_GE(chosen[0], 1.8);
}

struct ClickCase {
  int x, y;            // driver position: the card's coordinates less one
  std::string choice;  // "" for nothing
};

class MenuClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(MenuClick, SelectsOnlyInsideTheHitBoxes) {
  const ClickCase& c = GetParam();
  const CardRun run = runCard(
      "click-" + std::to_string(c.x) + "-" + std::to_string(c.y),
      "1.0 move 100 100\n1.5 click " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n", 3);
  ASSERT_EQ(run.times("menu").size(), 1u);
  if (c.choice.empty()) {
    EXPECT_EQ(run.trace.find("choice"), std::string::npos) << run.trace;
  } else {
    EXPECT_EQ(run.times("choice " + c.choice).size(), 1u) << run.trace;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, MenuClick,
    ::testing::Values(ClickCase{300, 114, "2"}, ClickCase{300, 144, "3"}, ClickCase{300, 174, "0"},
                      ClickCase{300, 204, "1"},
                      ClickCase{235, 204, "1"},   // card x 236: the first column inside
                      ClickCase{404, 204, "1"},   // card x 405: the last column inside
                      ClickCase{234, 204, ""},    // card x 235
                      ClickCase{405, 204, ""},    // card x 406
                      ClickCase{300, 185, ""},    // card y 186: between exit and cancel
                      ClickCase{300, 194, ""},    // card y 195
                      ClickCase{300, 104, ""}));  // card y 105: the top edge of the first

TEST(Card, AHeldButtonStaysPressedUntilReleased) {
  const CardRun run = runCard("held",
                              "1.0 move 100 100\n1.4 move 300 114\n1.5 down left\n"
                              "2.5 up left\n",
                              4, {"--shot", "2.0=held.png"});
  const auto chosen = run.times("choice 2");
  ASSERT_EQ(chosen.size(), 1u) << run.trace;
  EXPECT_GE(chosen[0], 2.5);
  const auto held = run.shot("held.png");
  // Pressed in, the inner frame at (x + 2, y + 2) is dark grey; unpressed it is white.
  EXPECT_EQ(at(held, 237, 107), DARK_GREY);
}

TEST(Card, TheMenuRestoresTheScreenExactly) {
  // The pointer move is seen in the first pass after 1.0 s; the menu opens right after it.
  const CardRun run = runCard("restore", "1.0 move 100 100\n1.5 key esc\n", 2.5,
                              {"--shot", "1.2=open.png", "--shot", "2.2=after.png"});
  const auto passes = run.times("menu");
  ASSERT_EQ(passes.size(), 1u);
  // Find the pass that opened it: the last pass before the menu.
  int opening = 0;
  for (int n = 1; n < 200; ++n) {
    const auto t = run.times("pass " + std::to_string(n));
    if (t.empty() || t[0] > passes[0]) break;
    opening = n;
  }
  ASSERT_GT(opening, 0);
  const CardRun again = runCard("restore-pass", "1.0 move 100 100\n1.5 key esc\n", 2.5,
                                {"--shot", "pass:" + std::to_string(opening) + "=before.png"});
  const auto open = run.shot("open.png");
  EXPECT_EQ(at(open, 300, 90), WHITE);      // the panel's lit top edge
  EXPECT_EQ(at(open, 300, 95), DARK_GREY);  // and its inner frame
  EXPECT_EQ(run.shot("after.png"), again.shot("before.png"));
}

TEST(Card, StopMusicHoldsTheMedleyAndResumeGoesOnWithTheNextStep) {
  const CardRun run =
      runCard("stop-resume", "1.0 move 100 100\n1.2 key s\n5.0 move 300 300\n5.2 key r\n", 20);
  const auto stopped = run.times("choice 2");
  const auto resumed = run.times("choice 3");
  ASSERT_EQ(stopped.size(), 1u);
  ASSERT_EQ(resumed.size(), 1u);
  const std::vector<int> steps = run.phraseSteps();
  ASSERT_GE(steps.size(), 3u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], static_cast<int>(i) + 1);
  // No phrase is queued between the stop's phrase and the resume.
  std::vector<double> queued;
  for (std::size_t i = 1; i <= steps.size(); ++i) {
    const auto t = run.times("phrase " + std::to_string(i));
    ASSERT_EQ(t.size(), 1u);
    queued.push_back(t[0]);
  }
  const auto afterStop =
      std::count_if(queued.begin(), queued.end(), [&](double t) { return t > stopped[0] + 0.1; });
  const auto afterResume =
      std::count_if(queued.begin(), queued.end(), [&](double t) { return t >= resumed[0]; });
  EXPECT_EQ(afterStop, afterResume);
  EXPECT_GT(afterResume, 0);
}

TEST(Card, ClosingTheWindowEndsTheCardWithStatusZero) {
  const CardRun run = runCard("close", "1.0 close\n", 10);
  EXPECT_EQ(run.status, 0);
  const auto passes = run.times("pass 30");
  EXPECT_TRUE(passes.empty() || passes[0] < 1.1);
}

TEST(Card, AMissingPictureIsAFatalErrorWithItsNumber) {
  const CardRun run = runCard("missing", "", 3, {"--picture", "nowhere/xmas.ddr"});
  EXPECT_EQ(run.status, 76);
  const CardRun missing = runCard("missing-file", "", 3, {"--picture", "none.ddr"});
  EXPECT_EQ(missing.status, 53);
}

}  // namespace
}  // namespace xmas::e2e
