#include "arithmetic/numbers.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/errors.h"

namespace xmas {
namespace {

TEST(RoundToInteger, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    int16_t out;
  };
  for (const Case c : {Case{2.5, 2},
                       {3.5, 4},
                       {-2.5, -2},
                       {0.5, 0},
                       {1.5, 2},
                       {2.4999, 2},
                       {-0.6, -1},
                       {32767.4, 32767},
                       {-32768.0, -32768}}) {
    EXPECT_EQ(roundToInteger(c.in), c.out) << c.in;
  }
}

TEST(RoundToInteger, OutsideSixteenBitsIsOverflow) {
  for (double v : {32767.5, 40000.0, -32768.6, 1e30}) {
    try {
      roundToInteger(v);
      ADD_FAILURE() << v;
    } catch (const CardError& e) {
      EXPECT_EQ(e.number(), 6);
      EXPECT_EQ(e.message(), "Overflow");
    }
  }
}

TEST(FloorReal, RoundsTowardMinusInfinity) {
  EXPECT_EQ(floorReal(639.99f), 639.0f);
  EXPECT_EQ(floorReal(-0.5f), -1.0f);
  EXPECT_EQ(floorReal(3.0f), 3.0f);
}

TEST(CardError, ExitStatusIsTheNumberAndNeverZero) {
  EXPECT_EQ(CardError(ErrorCode::FileNotFound).exitStatus(), 53);
  EXPECT_EQ(CardError(ErrorCode::OutOfStackSpace).exitStatus(), 1);
  EXPECT_EQ(CardError(ErrorCode::OutOfStackSpace).message(), "Out of stack space");
  EXPECT_EQ(CardError(ErrorCode::InputPastEndOfFile).message(), "Input past end of file");
}

// Text is a number only when all of it is plain decimal: what strtod alone would also take
// (blanks, hexadecimal, infinity) is no number here.
TEST(ReadNumber, AllOfTheTextInPlainDecimal) {
  struct Case {
    const char* text;
    bool whole;
    std::optional<double> value;
  };
  for (const Case& c : {Case{"30", true, 30.0},
                        {"0", true, 0.0},
                        {"-1", true, -1.0},
                        {"+7", true, 7.0},
                        {"2.5", false, 2.5},
                        {".5", false, 0.5},
                        {"1e3", false, 1000.0},
                        {"2.5", true, std::nullopt},
                        {"1e3", true, std::nullopt},
                        {"", false, std::nullopt},
                        {" 5", false, std::nullopt},
                        {"5 ", false, std::nullopt},
                        {"5s", false, std::nullopt},
                        {"0x10", false, std::nullopt},
                        {"inf", false, std::nullopt},
                        {"nan", false, std::nullopt},
                        {"1e999", false, std::nullopt},
                        {"-", false, std::nullopt},
                        {"1.2.3", false, std::nullopt}}) {
    EXPECT_EQ(readNumber(c.text, c.whole), c.value) << '"' << c.text << "\" whole " << c.whole;
  }
}

}  // namespace
}  // namespace xmas
