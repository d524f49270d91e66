/*
 * Builds picture files as text, loads them into a surface and reads the page's four planes back to
 * see what was stored. A file is five strips of count/value records; each strip begins with a
 * block's width and height and fills a fixed buffer of words, and its block is then drawn on the
 * active page. Helpers make the strips, so a case need only give the records it is about. One
 * fixture loads from memory and a derived one from a scratch directory. Failures are checked by
 * error code and, for files on disk, by the details that go with it.
 */
#include "picture/picture_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/errors.h"
#include "support/null_platform.h"

namespace xmas {
namespace {

// Strip 1 of these files is a 16 x 1 block: the words after width and height are its four
// plane rows, one word each. The other strips are 8 x 1 blocks of index 0.
std::string smallStrip(const std::string& records, int used) {
  // The two header records take one word each, so the zeros fill what is left after them and the
  // case's own records. With 3 words used that is 22405 - 2 - 3 = 22400. A wrong count in used
  // would leave the strip short or run past the buffer.
  return "1/16\r\n1/1\r\n" + records + std::to_string(STRIP_WORDS - 2 - used) + "/0\r\n";
}
const std::string BLANK_STRIP = "1/8\r\n1/1\r\n22403/0\r\n";
std::string fileWith(const std::string& firstStrip) {
  return firstStrip + BLANK_STRIP + BLANK_STRIP + BLANK_STRIP + BLANK_STRIP;
}

// Gathers a colour index from the planes, plane p giving bit p. A row is 80 bytes and the leftmost
// pixel is a byte's top bit, so x = 7 is bit 0 of the row's first byte and x = 6 is bit 1.
uint8_t pixel(const Surface& surface, int x, int y) {
  uint8_t index = 0;
  for (size_t p = 0; p < PLANE_COUNT; ++p)
    index |= static_cast<uint8_t>(
        ((surface.active().planes[p][static_cast<size_t>(y * 80 + x / 8)] >> (7 - x % 8)) & 1)
        << p);
  return index;
}

// The four words of the 16 x 1 block as the page now holds them.
std::array<uint16_t, 4> blockWords(const Surface& surface) {
  // The low byte of a word lies first on the page, so it covers x = 0 to 7 and the high byte x = 8
  // to 15.
  std::array<uint16_t, 4> words{};
  for (size_t p = 0; p < PLANE_COUNT; ++p)
    words[p] =
        static_cast<uint16_t>(surface.active().planes[p][0] | surface.active().planes[p][1] << 8);
  return words;
}

class PictureLoader : public ::testing::Test {
 protected:
  // Page 1 is drawn on while page 0 is shown, so a load that drew on the visible page would be
  // noticed.
  void SetUp() override { setCardScreen(surface, 1, 0); }
  ErrorCode loadFails(const std::string& bytes) {
    try {
      loadPictureBytes(surface, bytes);
    } catch (const CardError& e) {
      return e.code();
    }
    // Reached only when nothing was thrown. The code returned next is one that no case expects, so
    // the comparison fails as well.
    ADD_FAILURE() << "loaded";
    return ErrorCode::OutOfStackSpace;
  }
  // Must stay declared before surface, which is bound to what it points to.
  std::unique_ptr<Surface> owner = std::make_unique<Surface>();
  Surface& surface = *owner;
};

struct StoreCase {
  const char* records;
  // The net advance, not the sum of the counts: 4, then -2, then 1 makes 3.
  int used;  // words the records cover
  std::array<uint16_t, 4> words;
};

class PictureRecords : public PictureLoader, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(PictureRecords, StoreTheirRuns) {
  loadPictureBytes(surface, fileWith(smallStrip(GetParam().records, GetParam().used)));
  EXPECT_EQ(blockWords(surface), GetParam().words) << GetParam().records;
}

// Halves round to the even number: 2.5 stores two words and 3.5 stores four. A count that is no
// number stores nothing, while a value that is no number stores 0. &H is hexadecimal, & with or
// without O is octal, and D marks an exponent, so 1D1 is 10. A negative count steps back: after
// four ones, -2 returns to the third word, which becomes 2, and the filling zeros then overwrite
// the fourth.
INSTANTIATE_TEST_SUITE_P(
    Forms, PictureRecords,
    ::testing::Values(
        StoreCase{"3/7\r\n", 3, {7, 7, 7, 0}},
        StoreCase{" 12 / -1 \r\n", 12, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        StoreCase{"2.5/1\r\n", 2, {1, 1, 0, 0}}, StoreCase{"3.5/1\r\n", 4, {1, 1, 1, 1}},
        StoreCase{"0/9\r\n1/5\r\n", 1, {5, 0, 0, 0}}, StoreCase{"2/5,2/6\r\n", 4, {5, 5, 6, 6}},
        StoreCase{"abc/9\r\n1/5\r\n", 1, {5, 0, 0, 0}},
        StoreCase{"2/xyz\r\n2/3\r\n", 4, {0, 0, 3, 3}},
        StoreCase{"1/&HFFFF\r\n1/&O17\r\n1/&17\r\n1/1D1\r\n", 4, {0xFFFF, 15, 15, 10}},
        StoreCase{"4/1\r\n-2/0\r\n1/2\r\n", 3, {1, 1, 2, 0}}));

TEST_F(PictureLoader, StripEndsExactlyAtTheBufferEnd) {
  const std::string strip = "1/16\r\n1/1\r\n1/9\r\n22397/0\r\n5/0\r\n";  // 22400, then 22405
  loadPictureBytes(surface, fileWith(strip));
  EXPECT_EQ(blockWords(surface), (std::array<uint16_t, 4>{9, 0, 0, 0}));
}

TEST_F(PictureLoader, FifthStripIsOredOntoTheFourthsLastRowAndRow349StaysBlank) {
  // A row of 640 pixels is 40 words in each of four planes, 160 in all, so 70 rows take 11200
  // words. With the 2 header words and 11203 more the strip comes to 22405.
  const std::string blank = "1/640\r\n1/70\r\n22403/0\r\n";
  // Strip 4 sets x = 7 (bit 0 of every low byte), strip 5 sets x = 6, in all four planes.
  const std::string fourth = "1/640\r\n1/70\r\n11200/1\r\n11203/0\r\n";
  const std::string fifth = "1/640\r\n1/70\r\n11200/2\r\n11203/0\r\n";
  // Strips start at rows 0, 70, 140, 210 and 279, so the fourth and fifth share row 279. Text
  // after the fifth strip has no effect.
  loadPictureBytes(surface, blank + blank + blank + fourth + fifth + "never read\r\n");
  EXPECT_EQ(pixel(surface, 7, 278), 15);
  EXPECT_EQ(pixel(surface, 6, 278), 0);
  // Both pixels set on the shared row show that the fifth block is combined with the fourth; a
  // plain store would have cleared x = 7.
  EXPECT_EQ(pixel(surface, 7, 279), 15);
  EXPECT_EQ(pixel(surface, 6, 279), 15);
  EXPECT_EQ(pixel(surface, 7, 280), 0);
  EXPECT_EQ(pixel(surface, 6, 348), 15);
  for (int x = 0; x < PAGE_WIDTH; ++x) ASSERT_EQ(pixel(surface, x, 349), 0) << x;
  // The point is left where the last strip was put.
  EXPECT_EQ(surface.currentPoint, (Point{0, 279}));
  EXPECT_EQ(surface.activePage, 1);
}

struct FailureCase {
  std::string bytes;
  ErrorCode error;
};

class PictureFailures : public PictureLoader, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PictureFailures, StopTheLoad) {
  EXPECT_EQ(loadFails(GetParam().bytes), GetParam().error);
}

// Uses BLANK_STRIP through fileWith, so it has to be defined after it. Its last record, 22403/0
// with its line end, is 9 characters; cutting those off leaves the fifth strip with a header and
// no data.
const std::string WELL_FORMED = fileWith(smallStrip("3/7\r\n", 3));
INSTANTIATE_TEST_SUITE_P(
    Table, PictureFailures,
    ::testing::Values(
        FailureCase{"", ErrorCode::InputPastEndOfFile},
        FailureCase{WELL_FORMED.substr(0, WELL_FORMED.size() - 9), ErrorCode::InputPastEndOfFile},
        FailureCase{fileWith(smallStrip("3/7\r\n\r\n", 3)), ErrorCode::IllegalFunctionCall},
        FailureCase{"123\r\n", ErrorCode::IllegalFunctionCall},
        FailureCase{"40000/1\r\n", ErrorCode::Overflow},
        FailureCase{"1/40000\r\n", ErrorCode::Overflow},
        FailureCase{"1/&H10000\r\n", ErrorCode::Overflow},
        FailureCase{"1/1E39\r\n", ErrorCode::Overflow},
        // Runs that would store outside the strip buffer.
        FailureCase{"1/16\r\n1/1\r\n22404/0\r\n", ErrorCode::IllegalFunctionCall},
        FailureCase{"-1/0\r\n", ErrorCode::IllegalFunctionCall},
        FailureCase{"1/16\r\n-3/0\r\n", ErrorCode::IllegalFunctionCall},
        // Blocks that do not fit where they are put: 640 x 72 at row 279 ends below row 349.
        FailureCase{"1/640\r\n1/400\r\n22403/0\r\n", ErrorCode::IllegalFunctionCall},
        // 640 x 300 fits on the page but not in the strip buffer.
        FailureCase{"1/640\r\n1/300\r\n22403/0\r\n", ErrorCode::SubscriptOutOfRange},
        FailureCase{
            BLANK_STRIP + BLANK_STRIP + BLANK_STRIP + BLANK_STRIP + "1/640\r\n1/72\r\n22403/0\r\n",
            ErrorCode::IllegalFunctionCall}));

TEST_F(PictureLoader, FifthStripOfSeventyOneRowsReachesRow349) {
  // Row 279 plus 71 rows ends at row 349, the page's last, and the value -1 sets all 16 bits of
  // each word. One row more is among the failures above.
  loadPictureBytes(surface, BLANK_STRIP + BLANK_STRIP + BLANK_STRIP + BLANK_STRIP +
                                "1/640\r\n1/71\r\n22403/-1\r\n");
  EXPECT_EQ(pixel(surface, 0, 349), 15);
}

TEST_F(PictureLoader, StripsDrawnBeforeAFailureStay) {
  // The first strip is complete and drawn before the second fails at the record without a slash.
  EXPECT_EQ(loadFails(smallStrip("3/7\r\n", 3) + "1/8\r\nno slash\r\n"),
            ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(blockWords(surface), (std::array<uint16_t, 4>{7, 7, 7, 0}));
}

class PictureFile : public PictureLoader {
 protected:
  void SetUp() override {
    PictureLoader::SetUp();
    surface.platform = &platform;
    // The test's name keeps tests of one run out of each other's directories.
    directory =
        std::filesystem::path(XMAS_BINARY_DIR) /
        ("picture_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    // The platform belongs to this derived fixture and is destroyed before the base's surface, so
    // the surface must not keep pointing to it.
    surface.platform = nullptr;
    std::filesystem::remove_all(directory);
  }
  ErrorCode openFails(const std::filesystem::path& path) {
    try {
      loadPicture(surface, path.string());
    } catch (const CardError& e) {
      return e.code();
    }
    ADD_FAILURE() << "loaded " << path;
    return ErrorCode::OutOfStackSpace;
  }
  test_support::NullPlatform platform;
  std::filesystem::path directory;
};

TEST_F(PictureFile, LoadsFromDisk) {
  std::ofstream(directory / "xmas.ddr", std::ios::binary) << WELL_FORMED;
  loadPicture(surface, (directory / "xmas.ddr").string());
  EXPECT_EQ(blockWords(surface), (std::array<uint16_t, 4>{7, 7, 7, 0}));
}

TEST_F(PictureFile, TellsAMissingFileFromAMissingDirectory) {
  EXPECT_EQ(openFails(directory / "xmas.ddr"), ErrorCode::FileNotFound);
  EXPECT_EQ(openFails(directory / "nowhere" / "xmas.ddr"), ErrorCode::PathNotFound);
  // A directory given as the picture counts as a file not found, not as a missing path.
  EXPECT_EQ(openFails(directory), ErrorCode::FileNotFound);
}

TEST(ImageHint, NamesTheFileForTheFourImageKinds) {
  using namespace std::string_literals;
  const std::string hint =
      "a.x is an image, not a picture file: make one with xmascard-picture encode IMAGE OUT.ddr";
  // The RIFF strings hold zero bytes, so they need the s suffix; a plain literal would end at the
  // first one. The four bytes after RIFF are a size and may differ, but WEBP must follow in full:
  // WAVE and the cut-off WEB below get no hint.
  for (const std::string& start :
       {std::string("\x89PNG\r\n"), std::string("\xff\xd8\xff\xe0"), std::string("GIF87a"),
        std::string("GIF89a"), "RIFF\x10\0\0\0WEBP"s}) {
    EXPECT_EQ(imageHint("a.x", start), hint) << ::testing::PrintToString(start);
  }
  for (const std::string& start :
       {std::string(""), std::string("1/640\r\n"), std::string("\x89PNX"), "RIFF\x10\0\0\0WAVE"s,
        std::string("GIF8"), "RIFF\0\0\0\0WEB"s}) {
    EXPECT_EQ(imageHint("a.x", start), "") << ::testing::PrintToString(start);
  }
}

TEST_F(PictureFile, AFailingImageAndAMissingFileSayWhy) {
  std::ofstream(directory / "shot.png", std::ios::binary)
      << std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string image = (directory / "shot.png").string();
  try {
    loadPicture(surface, image);
    ADD_FAILURE() << "loaded";
  } catch (const CardError& e) {
    EXPECT_EQ(e.code(), ErrorCode::IllegalFunctionCall);
    // The hint depends on the file's name and not on which image kind it is, so any recognised
    // start gives the expected text.
    EXPECT_EQ(e.details(), std::vector<std::string>{imageHint(image, "GIF89a")});
  }
  const std::string missing = (directory / "xmas.ddr").string();
  try {
    loadPicture(surface, missing);
    ADD_FAILURE() << "loaded";
  } catch (const CardError& e) {
    EXPECT_EQ(e.details(), std::vector<std::string>{missing + ": No such file or directory"});
  }
}

}  // namespace
}  // namespace xmas
