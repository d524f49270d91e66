// The title page drawn with no platform, as a host draws a card's link preview, is the card's
// own title pixel for pixel: the same words give the same page as a headless run of the card.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/title_screen.h"
#include "card_runner.h"
#include "display/surface.h"
#include "picture/index_page.h"

namespace xmas::e2e {
namespace {

struct TitleCase {
  std::string name;
  std::string greeting;
  std::string from;
};

const TitleCase TITLE_CASES[] = {
    {"own-words", "", ""},
    {"greeting-and-from", "Frohe Weihnachten", "von Åsa und Jürgen"},
    {"greeting-alone", "С Рождеством!", ""},
    {"from-alone", "", "Grüße aus Köln"},
};

TEST(TitlePage, DrawnWithoutAPlatformIsTheCardsOwnTitle) {
  for (const TitleCase& c : TITLE_CASES) {
    std::vector<std::string> options = {"--shot", "0.3=title.png"};
    if (!c.greeting.empty()) options.insert(options.end(), {"--greeting", c.greeting});
    if (!c.from.empty()) options.insert(options.end(), {"--from", c.from});
    const CardRun run = runCard("title-page-" + c.name, "", 0.4, options);
    ASSERT_EQ(run.status, 0) << c.name;
    const std::vector<uint8_t> shot = run.shot("title.png");

    auto surface = std::make_unique<Surface>();
    drawTitlePage(*surface, c.greeting, c.from);
    EXPECT_EQ(surface->visualPage, 0) << c.name;
    const IndexPage page = readActivePage(*surface);
    ASSERT_EQ(page.size(), shot.size()) << c.name;
    size_t differing = 0;
    for (size_t i = 0; i < page.size(); ++i) differing += page[i] != shot[i];
    EXPECT_EQ(differing, 0u) << c.name;
  }
}

}  // namespace
}  // namespace xmas::e2e
