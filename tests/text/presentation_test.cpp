#include "text/presentation.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace xmas {
namespace {

struct PresentationCase {
  std::u32string typed, plain;
};

TEST(Presentation, DropsVariationSelectorsAndTakesTheHeavyHeartForTheHeart) {
  const PresentationCase cases[] = {
      {U"\u2764\uFE0F", U"\u2665"},                              // the emoji keyboard's red heart
      {U"\u2764", U"\u2665"},                                    // and without its selector
      {U"\u2665\uFE0E", U"\u2665"},                              // the text look asked for
      {U"No\uFE00el", U"Noel"},                                  // the first selector of the block
      {U"a\U000E0100b\U000E01EF", U"ab"},                        // the supplement's first and last
      {U"\uFDFFx\uFE10\U000E00FF", U"\uFDFFx\uFE10\U000E00FF"},  // just outside: kept
      {U"\u2763", U"\u2763"},                                    // another heart stays itself
  };
  for (const PresentationCase& c : cases) {
    EXPECT_EQ(withoutPresentationForms(c.typed), c.plain) << encodeUtf8(c.typed);
  }
}

}  // namespace
}  // namespace xmas
