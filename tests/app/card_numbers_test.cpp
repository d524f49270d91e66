// The card's numbers have one range for the command line and the page's address alike, ends
// included, and say it when refused.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/card.h"

namespace xmas {
namespace {

TEST(CardNumbers, TheRangeWithItsEnds) {
  struct Case {
    const NumberOption* number;
    const char* text;
    std::optional<double> value;
  };
  for (const Case& c : {Case{&PASSES_PER_SECOND, "0", 0.0},
                        {&PASSES_PER_SECOND, "1000", 1000.0},
                        {&PASSES_PER_SECOND, "1001", std::nullopt},
                        {&PASSES_PER_SECOND, "-1", std::nullopt},
                        {&PASSES_PER_SECOND, "30.5", std::nullopt},
                        {&PASSES_PER_SECOND, "fast", std::nullopt},
                        {&TITLE_SECONDS, "0", 0.0},
                        {&TITLE_SECONDS, "2.5", 2.5},
                        {&TITLE_SECONDS, "60", 60.0},
                        {&TITLE_SECONDS, "60.01", std::nullopt},
                        {&TITLE_SECONDS, "-0.5", std::nullopt}}) {
    EXPECT_EQ(c.number->read(c.text), c.value) << c.number->name << " " << c.text;
  }
}

TEST(CardNumbers, ARefusalSaysTheRange) {
  EXPECT_EQ(PASSES_PER_SECOND.wants(), "fps wants a whole number from 0 to 1000");
  EXPECT_EQ(TITLE_SECONDS.wants(), "title-seconds wants a number from 0 to 60");
}

}  // namespace
}  // namespace xmas
