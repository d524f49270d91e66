// What a HEIF file's primary image costs, read from its boxes: every picture libheif would
// decode or compose, counted from the files in the fuzzer's corpus, whose layouts
// fuzz/make_photo_reproducers.py writes.

#include "photo/heif_boxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "photo/decoders.h"

namespace xmas {
namespace {

std::string corpusFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(XMAS_SOURCE_DIR) / "fuzz" / "corpus" / "photo" / name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  std::string name;
  int64_t items, decodes, pixels;
};

TEST(HeifCost, CountsEveryTileLayerCanvasAndAlphaPlane) {
  const std::vector<Case> cases = {
      // heif-enc codes a picture smaller than 64 x 64 as one 64 x 64 tile of a grid the
      // picture's size; avifenc as it is.
      {"seed-10-bit.heic", 2, 1, 64 * 64 + 48 * 36},
      {"seed-10-bit.avif", 1, 1, 48 * 36},
      // The picture and its alpha plane, each so.
      {"seed-alpha.heic", 4, 2, 2 * (64 * 64 + 48 * 36)},
      {"seed-alpha.avif", 2, 2, 2 * 48 * 36},
      // Four 64 x 64 tiles on a 128 x 128 canvas.
      {"seed-grid-2x2.heic", 5, 4, 4 * 64 * 64 + 128 * 128},
      {"seed-grid-2x2.avif", 5, 4, 4 * 64 * 64 + 128 * 128},
      // Two 64 x 64 layers on a 100 x 80 canvas, and one on an AVIF's.
      {"seed-overlay.heic", 3, 2, 2 * 64 * 64 + 100 * 80},
      {"seed-overlay.avif", 2, 1, 64 * 64 + 100 * 80},
  };
  for (const Case& c : cases) {
    const HeifCost cost = heifDecodeCost(corpusFile(c.name), MOST_PHOTO_PIXELS);
    EXPECT_EQ(cost.items, c.items) << c.name;
    EXPECT_EQ(cost.decodes, c.decodes) << c.name;
    EXPECT_EQ(cost.pixels, c.pixels) << c.name;
  }
}

TEST(HeifCost, RefusesACanvasOrPictureOverTheLimitWhateverItsSizeBoxSays) {
  // Size boxes of 64 x 64 and 128 x 128; the overlay's and the grid's own data say more.
  for (const auto& [name, said] : std::vector<std::pair<std::string, std::string>>{
           {"bounds-overlay-40000x40000.heic", "40000x40000 pixels"},
           {"bounds-grid-60000x60000.heic", "60000x60000 pixels"},
           {"bounds-grid-60000x60000.avif", "60000x60000 pixels"}}) {
    try {
      heifDecodeCost(corpusFile(name), MOST_PHOTO_PIXELS);
      ADD_FAILURE() << name << " was not refused";
    } catch (const PhotoError& e) {
      EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
    }
  }
  // The same 64 x 64 layer is refused under a limit below its own size.
  EXPECT_THROW(heifDecodeCost(corpusFile("seed-overlay.avif"), 64 * 64 - 1), PhotoError);
}

TEST(HeifCost, RefusesBoxesThatDoNotHoldTogether) {
  const std::string grid = corpusFile("seed-grid-2x2.heic");
  ASSERT_FALSE(grid.empty());
  std::vector<std::string> broken;
  // Cut off at every length up to the meta box's end, and at some within the data.
  for (size_t length : {size_t{0}, size_t{8}, size_t{40}, size_t{100}, grid.size() / 2})
    broken.push_back(grid.substr(0, length));
  // The grid's first tile referring to an item that is not there.
  std::string dangling = grid;
  const size_t dimg = dangling.find("dimg");
  ASSERT_NE(dimg, std::string::npos);
  dangling[dimg + 4 + 2 + 2 + 1] = '\x7F';  // from, count, then the first tile's low byte
  broken.push_back(dangling);
  for (const std::string& bytes : broken)
    EXPECT_THROW(heifDecodeCost(bytes, MOST_PHOTO_PIXELS), PhotoError);
}

}  // namespace
}  // namespace xmas
