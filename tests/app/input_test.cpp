#include "app/input.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace xmas {
namespace {

using test_support::FakePlatform;

// Each operation passes its own register block, every word it does not set being 0.
TEST(MouseOperations, PassTheirRegisterWords) {
  FakePlatform p;
  mouseReset(p);
  mouseShow(p);
  mouseHide(p);
  mouseStatus(p);
  // The card counts pixels from 1 and the driver from 0, so (319, 210) must go out as 318 and 209.
  mouseMoveTo(p, 319, 210);
  ASSERT_EQ(p.mouseCallsIn.size(), 5u);
  const uint16_t expected[5][4] = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 318, 209}};
  for (int i = 0; i < 5; ++i) {
    const MouseRegisters& r = p.mouseCallsIn[i];
    EXPECT_EQ(r.ax, expected[i][0]) << i;
    EXPECT_EQ(r.bx, expected[i][1]) << i;
    EXPECT_EQ(r.cx, expected[i][2]) << i;
    EXPECT_EQ(r.dx, expected[i][3]) << i;
  }
}

// Bit 0 of bx is the left button and bit 1 the right, each given as -1 when down; 0xFFFC sets all
// the other bits and must still read as no button.
TEST(MouseStatus, IsTheDriverPositionPlusOneAndTheTwoButtonBits) {
  struct Case {
    uint16_t bx, cx, dx;
    int16_t left, right, x, y;
  };
  for (const Case c : {Case{0, 0, 0, 0, 0, 1, 1},
                       {3, 639, 349, -1, -1, 640, 350},
                       {1, 10, 20, 0 - 1, 0, 11, 21},
                       {2, 5, 6, 0, -1, 6, 7},
                       {0xFFFC, 1, 1, 0, 0, 2, 2}}) {
    FakePlatform p;
    p.answerWithNext = true;
    p.nextAnswer = MouseRegisters{3, c.bx, c.cx, c.dx};
    const MouseState m = mouseStatus(p);
    EXPECT_EQ(m.left, c.left);
    EXPECT_EQ(m.right, c.right);
    EXPECT_EQ(m.x, c.x);
    EXPECT_EQ(m.y, c.y);
  }
}

TEST(MouseReset, AnswersTheDriversAx) {
  FakePlatform p;
  p.answerWithNext = true;
  p.nextAnswer = MouseRegisters{0xFFFF, 2, 0, 0};
  EXPECT_EQ(mouseReset(p), -1);
  p.nextAnswer = MouseRegisters{0, 0, 0, 0};
  EXPECT_EQ(mouseReset(p), 0);
}

TEST(ReadKey, NeverWaitsAndGivesOneKeyAtATime) {
  FakePlatform p;
  EXPECT_EQ(readKey(p), "");
  EXPECT_EQ(readKey(p), "");
  p.keys.push("q");
  p.keys.push(std::string("\0H", 2));
  EXPECT_EQ(readKey(p), "q");
  EXPECT_EQ(readKey(p), std::string("\0H", 2));
  EXPECT_EQ(readKey(p), "");
}

TEST(UpperCaseKey, FoldsOnlyLowerCaseLetters) {
  EXPECT_EQ(upperCaseKey("q"), "Q");
  // In ASCII { follows z and ` precedes a, so both ends of the folded range are tested.
  EXPECT_EQ(upperCaseKey("az{`"), "AZ{`");
  EXPECT_EQ(upperCaseKey(""), "");
  // Every byte is folded, the scan code of a two-byte key too; it still matches no menu key.
  EXPECT_EQ(upperCaseKey(std::string("\0h", 2)), std::string("\0H", 2));
  EXPECT_EQ(upperCaseKey("\x1B"), "\x1B");
}

}  // namespace
}  // namespace xmas
