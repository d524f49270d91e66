/*
 * Checks how parseNumber turns the text of a record's field into a double: it takes the longest
 * number at the start and ignores what follows, giving 0 when there is none. Comparisons are
 * exact, so rounding to single precision is part of what is tested.
 */
#include "picture/picture_number.h"

#include <gtest/gtest.h>

namespace xmas {
namespace {

struct NumberCase {
  const char* text;
  double value;
};

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, ReadsTheLongestNumberAtTheStart) {
  EXPECT_EQ(parseNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Blanks are skipped inside decimal numbers but not after &H, so "1 2" is 12 and "&H 1" is 0. Hex
// values from &H8000 to &HFFFF wrap to negative 16-bit ones, while &H10000 stays 65536 for the
// caller to reject. A bare & means octal, so &18 stops before the 8 and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseNumber,
    ::testing::Values(NumberCase{"12", 12}, NumberCase{"  1 2  ", 12}, NumberCase{"\t1\r\n2", 12},
                      NumberCase{"-1", -1}, NumberCase{"- 5", -5}, NumberCase{"+3", 3},
                      NumberCase{"2.5", 2.5}, NumberCase{".5", 0.5}, NumberCase{"7.", 7},
                      NumberCase{"0.1", double{0.1f}}, NumberCase{"1.2.3", double{1.2f}},
                      NumberCase{"1e2", 100}, NumberCase{"1D2", 100}, NumberCase{"1 E 2", 100},
                      NumberCase{"25E-1", 2.5}, NumberCase{"1E", 1}, NumberCase{"12abc", 12},
                      NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"-", 0},
                      NumberCase{".", 0}, NumberCase{"&HFFFF", -1}, NumberCase{"&H7FFF", 32767},
                      NumberCase{"&H8000", -32768}, NumberCase{"&Hff", 255}, NumberCase{"&H1G", 1},
                      NumberCase{"&H 1", 0}, NumberCase{" &H10", 16}, NumberCase{"&O17", 15},
                      NumberCase{"&17", 15}, NumberCase{"&18", 1}, NumberCase{"&8", 0},
                      NumberCase{"&", 0}, NumberCase{"&H10000", 65536}));

TEST(ParseNumberRange, ValuesBeyondSinglePrecisionBecomeInfiniteOrZero) {
  EXPECT_EQ(parseNumber("1E39"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parseNumber("-1E400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parseNumber("1E-400"), 0.0);
  EXPECT_EQ(parseNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace xmas
