#include "app/startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/card.h"
#include "common/errors.h"
#include "support/fake_platform.h"

namespace xmas {
namespace {

using test_support::FakePlatform;

TEST(MouseCode, IsTheFiftySevenBytesWhateverTheRemark) {
  const unsigned char expected[] = {
      0x55, 0x89, 0xE5, 0x8B, 0x5E, 0x0C, 0x8B, 0x07, 0x50, 0x8B, 0x5E, 0x0A, 0x8B, 0x07, 0x50,
      0x8B, 0x5E, 0x08, 0x8B, 0x0F, 0x8B, 0x5E, 0x06, 0x8B, 0x17, 0x5B, 0x58, 0x1E, 0x07, 0xCD,
      0x33, 0x53, 0x8B, 0x5E, 0x0C, 0x89, 0x07, 0x58, 0x8B, 0x5E, 0x0A, 0x89, 0x07, 0x8B, 0x5E,
      0x08, 0x89, 0x0F, 0x8B, 0x5E, 0x06, 0x89, 0x17, 0x5D, 0xCA, 0x08, 0x00};
  const std::string code = buildMouseCode();
  ASSERT_EQ(code.size(), 57u);
  // The length is passed because the bytes contain a zero, which would otherwise end the string
  // early.
  EXPECT_EQ(code, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

struct CardFixture : ::testing::Test {
  FakePlatform platform;
  std::unique_ptr<Surface> surface = std::make_unique<Surface>();
  // Declared last because members are built in order and the card takes references to the two
  // above.
  Card card{platform, *surface};

  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < TEXT_COLUMNS; ++c) s += static_cast<char>(cell(r, c + 1).character);
    return s;
  }
  // Rows and columns count from 1 as on the text screen, while lastText is one flat array from 0:
  // cell(2, 1) is element 80.
  TextCell cell(int r, int c) const { return platform.lastText[(r - 1) * TEXT_COLUMNS + (c - 1)]; }
};

// Any reset answer but -1 means no mouse: the message, then the end with status 0.
TEST_F(CardFixture, ResetAnswersOtherThanMinusOneShowTheNoMouseScreen) {
  // 0xFFFE is -2 as a signed word, the nearest miss to the -1 that means a mouse.
  for (uint16_t answer : {0, 1, 0xFFFE}) {
    FakePlatform p;
    p.answerWithNext = true;
    p.nextAnswer = MouseRegisters{answer, 2, 0, 0};
    auto s = std::make_unique<Surface>();
    Card c(p, *s);
    try {
      runCard(c);
      FAIL();
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_FALSE(s->inCardMode()) << answer;
    EXPECT_EQ(p.lastText[0].character, 'N') << answer;
  }
}

TEST_F(CardFixture, NoMouseScreenFillsRowsOneToFour) {
  EXPECT_THROW(showNoMouseScreen(card), ProgramExit);
  // The signature is set flush right: 25 characters, 45 blanks and 10 characters make the 80
  // columns, so it starts in column 71.
  EXPECT_EQ(row(1), "No pointing device found!" + std::string(45, ' ') + "Xelbix(99)");
  EXPECT_EQ(row(2), "Sorry, this program requires a mouse." + std::string(43, ' '));
  EXPECT_EQ(row(3), "Please load the DOS mouse drivers then reboot." + std::string(34, ' '));
  EXPECT_EQ(row(4), std::string(80, ' '));
  EXPECT_EQ(cell(1, 1).attribute, 0x87);  // blinking light grey
  EXPECT_EQ(cell(1, 25).attribute, 0x87);
  EXPECT_EQ(cell(1, 26).attribute, 0x01);  // the blanks before the signature are blue
  EXPECT_EQ(cell(1, 71).attribute, 0x01);
  EXPECT_EQ(cell(1, 80).attribute, 0x01);
  EXPECT_EQ(cell(2, 1).attribute, 0x0F);
  EXPECT_EQ(cell(3, 1).attribute, 0x07);
  EXPECT_EQ(surface->text.cursorRow, 5);
  EXPECT_EQ(surface->text.cursorColumn, 1);
}

}  // namespace
}  // namespace xmas
