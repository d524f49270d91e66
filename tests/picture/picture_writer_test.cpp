#include "picture/picture_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "display/surface.h"
#include "picture/index_page.h"
#include "picture/picture_loader.h"

namespace xmas {
namespace {

// A blank page is five strips, each the block's header (640 pixels by 70 rows) and zeros to the
// strip buffer's end.
TEST(PictureWriter, ABlankPageIsFiveStripsOfZeros) {
  const std::string strip = "1/640\r\n1/70\r\n22403/0\r\n";
  std::string five;
  for (int i = 0; i < 5; ++i) five += strip;
  EXPECT_EQ(encodePictureFile(IndexPage(PAGE_PIXELS, 0)), five);
}

// What the card's loader draws from the file is the page, but for row 349, which no strip
// holds.
TEST(PictureWriter, TheLoaderGivesThePageBackButItsLastRow) {
  IndexPage page(PAGE_PIXELS);
  uint32_t seed = 2027;
  for (size_t i = 0; i < page.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    page[i] = i < page.size() / 2 ? static_cast<uint8_t>(seed >> 16 & 15)
                                  : static_cast<uint8_t>(i / 7 % 16);
  }
  auto surface = std::make_unique<Surface>();
  setCardScreen(*surface, 0, 0);
  loadPictureBytes(*surface, encodePictureFile(page));
  const IndexPage loaded = readActivePage(*surface);
  const size_t lastRow = size_t{PAGE_WIDTH} * (PAGE_HEIGHT - 1);
  EXPECT_TRUE(std::equal(page.begin(), page.begin() + lastRow, loaded.begin()));
  EXPECT_EQ(std::count(loaded.begin() + lastRow, loaded.end(), 0), PAGE_WIDTH);
}

}  // namespace
}  // namespace xmas
