// Photos as anyone may send them: damaged, truncated or lying about their size, endless, from
// phones in HEIC and AVIF, with transparency, taller than 4:3. The tool refuses what it cannot
// read quickly and within its memory, names the file and writes nothing; what it reads, it
// reads the same way every time.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dither/resample.h"
#include "io/png_file.h"
#include "support/colour_difference.h"
#include "support/photo_files.h"
#include "support/scratch_folder.h"

namespace xmas {
namespace {

namespace fs = std::filesystem;

const std::string TOOL = std::string(XMAS_BINARY_DIR) + "/xmascard-picture";

struct Measured {
  int status = -1;
  double seconds = 0;
  long megabytes = 0;  // the most memory the tool held
  std::string out, err;
};

class PhotoSafety : public testing::Test, protected test::ScratchFolder {
 protected:
  PhotoSafety() : ScratchFolder("photo-safety-tests") {}

  // The tool run in a child of its own, so that its time and peak memory are its alone; with
  // `perturb`, the C library fills the memory it hands out with that byte.
  Measured run(const std::vector<std::string>& arguments, const std::string& perturb = "") const {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      const std::string out = path("out.txt"), err = path("err.txt");
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
        _exit(127);
      if (!perturb.empty()) setenv("MALLOC_PERTURB_", perturb.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(TOOL.c_str())};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TOOL.c_str(), argv.data());
      _exit(127);
    }
    int raw = 0;
    rusage usage{};
    wait4(child, &raw, 0, &usage);
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    m.megabytes = usage.ru_maxrss / 1024;
    m.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    m.out = bytes("out.txt");
    m.err = bytes("err.txt");
    return m;
  }

  RgbImage encodeAndShow(const std::string& photo, std::vector<std::string> options = {},
                         std::string* said = nullptr) const {
    std::vector<std::string> arguments{"encode", path(photo), path("card.ddr")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Measured encoded = run(arguments);
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    if (said) *said = encoded.out;
    EXPECT_EQ(run({"decode", path("card.ddr"), path("card.png")}).status, 0);
    return readPng(path("card.png"));
  }
};

std::string bigEndian16(unsigned v) {
  return {char(v >> 8), char(v & 0xFF)};
}

// A baseline JPEG's markers up to its scan, claiming width x height, with the tables given.
std::string jpegHeader(unsigned width, unsigned height, const std::string& huffman) {
  std::string quant = "\xFF\xDB" + bigEndian16(67) + std::string(1, '\0') + std::string(64, '\x01');
  std::string frame = std::string("\xFF\xC0", 2) + bigEndian16(11) + '\x08' + bigEndian16(height) +
                      bigEndian16(width) + '\x01' + std::string("\x01\x11\x00", 3);
  std::string scan =
      std::string("\xFF\xDA", 2) + bigEndian16(8) + '\x01' + std::string("\x01\x00\x00\x3F\x00", 5);
  return std::string("\xFF\xD8", 2) + quant + frame + huffman + scan;
}

// A Huffman table whose 16 code counts are given, followed by as many symbols as they add to.
std::string huffmanTable(int tableClass, std::vector<int> counts) {
  counts.resize(16);
  std::string body(1, char(tableClass << 4));
  int total = 0;
  for (const int c : counts) body += char(c), total += c;
  for (int i = 0; i < total; ++i) body += char(i);
  return "\xFF\xC4" + bigEndian16(unsigned(body.size() + 2)) + body;
}

RgbImage gradient(int width, int height) {
  RgbImage image{width, height, {}};
  image.rgb.reserve(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.rgb.insert(image.rgb.end(),
                       {uint8_t(40 + 180 * x / width), uint8_t(60 + 150 * y / height),
                        uint8_t(200 - 150 * x / width)});
  return image;
}

std::string pngBytes(const RgbImage& image, const fs::path& scratch) {
  writePngRgb(scratch.string(), image.width, image.height, image.rgb);
  std::stringstream s;
  s << std::ifstream(scratch, std::ios::binary).rdbuf();
  return s.str();
}

struct BadFile {
  std::string name;
  std::string bytes;
};

TEST_F(PhotoSafety, DamagedAndLyingFilesAreRefusedQuicklyNamingTheFileAndWritingNothing) {
  const std::string good = test::jpeg(gradient(320, 240));
  const std::string png = pngBytes(gradient(320, 240), dir() / "scratch.png");
  // The signature and a header claiming 20000 x 10000, its checksum right, then a little data.
  std::string pngHuge = png.substr(0, 33);
  pngHuge.replace(16, 8, std::string("\0\0\x4E\x20\0\0\x27\x10", 8));
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(pngHuge.data() + 12), 17);
  pngHuge.replace(29, 4, bigEndian16(unsigned(crc >> 16)) + bigEndian16(unsigned(crc & 0xFFFF)));
  pngHuge += png.substr(33, 200);
  std::string webp;
  {
    uint8_t* out = nullptr;
    const RgbImage g = gradient(320, 240);
    const size_t size = WebPEncodeRGB(g.rgb.data(), 320, 240, 320 * 3, 80, &out);
    webp.assign(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
  }
  // One Huffman count too short: the table's symbols run into the next marker.
  std::string shortHuffman = good;
  const size_t dht = shortHuffman.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  shortHuffman[dht + 3] = char(shortHuffman[dht + 3] - 1);
  const std::vector<BadFile> files = {
      {"truncated.jpg", good.substr(0, good.size() / 2)},
      {"short-huffman.jpg", shortHuffman},
      {"huffman-over-256.jpg",
       jpegHeader(64, 64, huffmanTable(0, std::vector<int>(16, 20))) + std::string(200, '\x55')},
      {"undefined-tables.jpg", jpegHeader(64, 64, "") + std::string(200, '\x55') + "\xFF\xD9"},
      {"lying-20000x10000.jpg",
       jpegHeader(20000, 10000,
                  huffmanTable(0, {0, 1, 5, 1, 1, 1, 1, 1, 1}) +
                      huffmanTable(1, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d})) +
           std::string(300, '\x12')},
      {"bitmap.bmp", std::string("BM", 2) + std::string(52, '\0')},
      {"lying-20000x10000.gif",
       std::string("GIF89a\x20\x4E\x10\x27\xF0\x00\x00", 13) + std::string(6, '\xFF') +
           std::string(",\0\0\0\0\x20\x4E\x10\x27\0\x02\x02\x4C\x01\0;", 17)},
      {"truncated.gif",
       std::string("GIF89a\x04\0\x04\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\x04\0\x04\0\0\x02", 30)},
      {"truncated.png", png.substr(0, png.size() - 40)},
      {"lying-20000x10000.png", pngHuge},
      {"truncated.webp", webp.substr(0, webp.size() / 2)},
      {"heif-header-only.heic", std::string("\0\0\0\x18"
                                            "ftypheic\0\0\0\0mif1heic",
                                            24)},
      {"empty.jpg", ""},
      {"words.png", "these are words, not a photograph\n"},
  };
  for (const BadFile& file : files) {
    write(file.name, file.bytes);
    const Measured m = run({"encode", path(file.name), path("card.ddr")});
    EXPECT_EQ(m.status, 1) << file.name << ": " << m.err;
    EXPECT_NE(m.err.find(path(file.name)), std::string::npos) << m.err;
    // Refused from what it holds, not by reading on: within a margin that a machine loaded by
    // other builds, or the sanitizers, keeps (an endless read would run to the test's timeout).
    EXPECT_LT(m.seconds, 30) << file.name;
    EXPECT_LT(m.megabytes, 300) << file.name;
    EXPECT_FALSE(fs::exists(path("card.ddr"))) << file.name;
  }
}

TEST_F(PhotoSafety, EndlessInputIsRefusedWithinSeconds) {
  const Measured zero = run({"encode", "/dev/zero", path("card.ddr")});
  EXPECT_EQ(zero.status, 1);
  EXPECT_NE(zero.err.find("/dev/zero: more than 64 MB"), std::string::npos) << zero.err;
  EXPECT_LT(zero.seconds, 30);
  EXPECT_LT(zero.megabytes, 300);
  EXPECT_FALSE(fs::exists(path("card.ddr")));
}

TEST_F(PhotoSafety, ALargeJpegIsDecodedAtAReducedScaleWithinTheMemory) {
  write("large.jpg", test::jpeg(gradient(6000, 4500), 70));
  const Measured m = run({"encode", path("large.jpg"), path("card.ddr")});
  ASSERT_EQ(m.status, 0) << m.err;
  // 6000 wide keeps a 1500-wide crop at a quarter: still more than twice the page.
  EXPECT_NE(m.out.find("decoded at 1/4 scale"), std::string::npos) << m.out;
  EXPECT_LT(m.megabytes, 300);
}

TEST_F(PhotoSafety, PhotosOverFiftyMegapixelsAreRefusedFromTheHeader) {
  // 8000 x 7000 = 56 million pixels, in a file of a few hundred kilobytes.
  const RgbImage big = gradient(8000, 7000);
  write("big.png", pngBytes(big, dir() / "big-scratch.png"));
  const Measured m = run({"encode", path("big.png"), path("card.ddr")});
  EXPECT_EQ(m.status, 1);
  EXPECT_NE(m.err.find("8000x7000 pixels, more than the 50 million"), std::string::npos) << m.err;
  EXPECT_LT(m.megabytes, 300);
}

TEST_F(PhotoSafety, CameraWarningsDoNotRefuseAPhotoAndTheSameFileGivesTheSamePicture) {
  // Bytes between the tables and the scan, as some cameras leave: a warning, not damage.
  std::string photo = test::jpeg(gradient(800, 600));
  const size_t scan = photo.find("\xFF\xDA");
  photo.insert(scan, "\x00\x00\x00", 3);
  write("extraneous.jpg", photo);
  ASSERT_EQ(run({"encode", path("extraneous.jpg"), path("a.ddr")}).status, 0);
  ASSERT_EQ(run({"encode", path("extraneous.jpg"), path("b.ddr")}).status, 0);
  EXPECT_EQ(bytes("a.ddr"), bytes("b.ddr"));
}

// 1200 x 1800: a white subject on grey at the given height (a fraction of the photo's).
RgbImage portraitWithSubjectAt(double fraction) {
  RgbImage image{1200, 1800, std::vector<uint8_t>(size_t(1200) * 1800 * 3, 90)};
  const int centre = static_cast<int>(fraction * 1800);
  for (int y = centre - 150; y < centre + 150; ++y)
    for (int x = 450; x < 750; ++x)
      for (int c = 0; c < 3; ++c) image.rgb[(size_t(y) * 1200 + size_t(x)) * 3 + size_t(c)] = 255;
  return image;
}

// The rows of the page where the subject's white is (most of a row's middle is white).
std::pair<int, int> whiteRows(const RgbImage& page) {
  int first = -1, last = -1;
  for (int y = 0; y < 349; ++y) {
    int white = 0;
    for (int x = 0; x < 640; ++x)
      if (page.rgb[(size_t(y) * 640 + size_t(x)) * 3] == 255 &&
          page.rgb[(size_t(y) * 640 + size_t(x)) * 3 + 1] == 255)
        ++white;
    if (white > 100) {
      if (first < 0) first = y;
      last = y;
    }
  }
  return {first, last};
}

TEST_F(PhotoSafety, APortraitKeepsItsSubjectAQuarterDownAndCropAtMovesTheCrop) {
  // The 1200 x 900 crop of a 1800-high photo starts 300 down: the subject, rows 300..750, is
  // the page's rows 0..175, whole. The centred crop would start at 450 and cut it.
  writePngRgb(path("quarter.png"), 1200, 1800, portraitWithSubjectAt(0.25).rgb);
  std::string said;
  const auto [top, bottom] = whiteRows(encodeAndShow("quarter.png", {}, &said));
  EXPECT_NE(said.find("cropped 1200x1800 \u2192 4:3: 1200x900 from 0,300"), std::string::npos)
      << said;
  EXPECT_LE(top, 2);
  EXPECT_NEAR(bottom, 116, 3);  // (750 - 300) / 900 * 350 = 175 minus the first 150 of grey
  // Three quarters down: with --crop-at 50,75 the crop's centre is at row 1350, rows 900..1800.
  writePngRgb(path("low.png"), 1200, 1800, portraitWithSubjectAt(0.75).rgb);
  const auto [lowTop, lowBottom] =
      whiteRows(encodeAndShow("low.png", {"--crop-at", "50,75"}, &said));
  EXPECT_NE(said.find("1200x900 from 0,900"), std::string::npos) << said;
  EXPECT_NEAR(lowTop, 117, 3);     // (1200 - 900) / 900 * 350
  EXPECT_NEAR(lowBottom, 233, 3);  // (1500 - 900) / 900 * 350
  // Without it the same photo loses its subject below the crop.
  EXPECT_EQ(whiteRows(encodeAndShow("low.png")).first, -1);
}

TEST_F(PhotoSafety, CropAtIsCheckedAndKeptInsideThePhoto) {
  writePngRgb(path("wide.png"), 1600, 900, gradient(1600, 900).rgb);
  std::string said;
  encodeAndShow("wide.png", {"--crop-at", "99.5,10"}, &said);
  EXPECT_NE(said.find("1200x900 from 400,0"), std::string::npos) << said;
  for (const char* bad : {"50", "50,", "-1,50", "50,100.5", "a,b", "50;50"}) {
    const Measured m = run({"encode", path("wide.png"), path("x.ddr"), "--crop-at", bad});
    EXPECT_EQ(m.status, 2) << bad;
    EXPECT_NE(m.err.find("--crop-at"), std::string::npos) << m.err;
  }
}

TEST_F(PhotoSafety, HeicAndAvifGiveThePngsPicture) {
  if (std::system("command -v heif-enc >/dev/null && command -v avifenc >/dev/null") != 0)
    GTEST_SKIP() << "no heif-enc or avifenc";
  writePngRgb(path("photo.png"), 800, 600, gradient(800, 600).rgb);
  const RgbImage photo = fitToPage(gradient(800, 600));
  EXPECT_LE(test::meanBlurredDifference(photo, encodeAndShow("photo.png")), 3.0);
  ASSERT_EQ(std::system(("heif-enc -q 95 -p chroma=444 -o " + path("photo.heic") + " " +
                         path("photo.png") + " >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("avifenc -s 8 -y 444 --min 0 --max 8 " + path("photo.png") + " " +
                         path("photo.avif") + " >/dev/null 2>&1")
                            .c_str()),
            0);
  for (const char* name : {"photo.heic", "photo.avif"}) {
    std::string said;
    const RgbImage page = encodeAndShow(name, {}, &said);
    EXPECT_NE(said.find(std::string(name).ends_with("heic") ? "(HEIC)" : "(AVIF)"),
              std::string::npos)
        << said;
    // Two ditherings of nearly the same colours differ dot by dot, so each is held to the
    // photo as the card's page grid has it, as the PNG's own picture is.
    EXPECT_LE(test::meanBlurredDifference(photo, page), 3.0) << name;
  }
}

TEST_F(PhotoSafety, ATransparentWebpIsBlackWhereItIsTransparent) {
  // White with its left half transparent (and its hidden colour red).
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      rgba.insert(rgba.end(), x < 200 ? std::initializer_list<uint8_t>{255, 0, 0, 0}
                                      : std::initializer_list<uint8_t>{255, 255, 255, 255});
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 400, 300, 400 * 4, &out);
  write("clear.webp", std::string(reinterpret_cast<const char*>(out), size));
  WebPFree(out);
  const RgbImage page = encodeAndShow("clear.webp");
  for (int y = 0; y < 349; y += 10) {
    for (int x = 0; x < 310; x += 10)
      ASSERT_EQ(page.rgb[(size_t(y) * 640 + size_t(x)) * 3], 0) << x << "," << y;
    for (int x = 330; x < 640; x += 10)
      ASSERT_EQ(page.rgb[(size_t(y) * 640 + size_t(x)) * 3 + 1], 255) << x << "," << y;
  }
}

// The files in the fuzzer's corpus that ask for more than they are
// (fuzz/make_photo_reproducers.py makes them), and what becomes of each.
struct Reproducer {
  std::string name;
  bool pad = false;         // read with --fit pad
  std::string said;         // in the refusal; empty: taken
  bool filledHeap = false;  // found by filling the C library's fresh memory two ways
};

// AddressSanitizer's allocator takes the C library's place in a sanitizer build, and does not
// fill memory as the tool asks it to.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool HEAP_FILLS = false;
#elif defined(__has_feature)
constexpr bool HEAP_FILLS = !__has_feature(address_sanitizer);
#else
constexpr bool HEAP_FILLS = true;
#endif

const fs::path CORPUS = fs::path(XMAS_SOURCE_DIR) / "fuzz" / "corpus" / "photo";

TEST_F(PhotoSafety, PhotosThatAskForMoreThanTheyAreAreRefusedFromTheirHeadersOrTakenCheaply) {
  const std::vector<Reproducer> reproducers = {
      // An overlay's canvas and a grid's, as their data say, whatever their size boxes say.
      {"bounds-overlay-40000x40000.heic", false, "40000x40000 pixels, more than the 50 million"},
      {"bounds-grid-60000x60000.heic", false, "60000x60000 pixels, more than the 50 million"},
      {"bounds-grid-60000x60000.avif", false, "60000x60000 pixels, more than the 50 million"},
      {"bounds-grid-141x141-tiles.heic", false, "19882 items, more than the 4096"},
      {"bounds-grid-uncovered.heic", false, "a grid whose tiles do not cover it"},
      {"damaged-flipped-unwritten-memory.heic", false, "depends on memory the decoder never wrote",
       true},
      // As wide as its 4:3 crop, so it would be decoded whole: 167 million pixels.
      {"bounds-jpeg-2559x65500-head.jpg", false, "2559x65500 pixels, more than the 50 million"},
      // On the page's black bars, which are never made.
      {"bounds-thin-1x20000.png", true, ""},
      {"bounds-thin-1x65500.png", true, ""},
      {"bounds-thin-65535x1.gif", true, ""},
      // Damage the libraries do not see is taken, and read the same way every time.
      {"undetected-zeroed-tail.heic", false, ""},
      {"undetected-zeroed-tail.avif", false, ""},
      {"undetected-zeroed-tail.webp", false, ""},
      {"seed-grid-2x2.heic", false, ""},
      {"seed-grid-2x2.avif", false, ""},
      {"seed-overlay.heic", false, ""},
      {"seed-overlay.avif", false, ""},
      {"seed-10-bit.heic", false, ""},
      {"seed-10-bit.avif", false, ""},
      {"seed-alpha.heic", false, ""},
      {"seed-alpha.avif", false, ""},
  };
  for (const Reproducer& r : reproducers) {
    if (r.filledHeap && !HEAP_FILLS) continue;
    const std::string photo = (CORPUS / r.name).string();
    std::vector<std::string> arguments{"encode", photo, path("card.ddr")};
    if (r.pad) arguments.insert(arguments.end(), {"--fit", "pad"});
    std::string picture;
    for (const std::string perturb : {"", "85", "170"}) {
      fs::remove(path("card.ddr"));
      const Measured m = run(arguments, perturb);
      EXPECT_LT(m.megabytes, 300) << r.name;
      if (!r.said.empty()) {
        EXPECT_EQ(m.status, 1) << r.name;
        EXPECT_NE(m.err.find(photo + ": "), std::string::npos) << r.name << ": " << m.err;
        EXPECT_NE(m.err.find(r.said), std::string::npos) << r.name << ": " << m.err;
        EXPECT_FALSE(fs::exists(path("card.ddr"))) << r.name;
        continue;
      }
      ASSERT_EQ(m.status, 0) << r.name << ": " << m.err;
      if (perturb.empty())
        picture = bytes("card.ddr");
      else
        EXPECT_EQ(bytes("card.ddr"), picture) << r.name << " with MALLOC_PERTURB_=" << perturb;
    }
  }
}

TEST_F(PhotoSafety, AThinPhotoOnBlackBarsGivesThePictureOfThePhotoWithItsBarsMade) {
  // Each photo padded here by hand to 4:3 and scaled as a 4:3 photo is: the same bytes.
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {3, 400}, {400, 3}, {641, 350}, {333, 777}, {1000, 500}, {7, 5}}) {
    const RgbImage photo = gradient(width, height);
    const int paddedWidth = int64_t{width} * 3 > int64_t{height} * 4
                                ? width
                                : static_cast<int>(std::lround(height * 4.0 / 3.0));
    const int paddedHeight =
        paddedWidth == width ? static_cast<int>(std::lround(width * 3.0 / 4.0)) : height;
    RgbImage padded{paddedWidth, paddedHeight,
                    std::vector<uint8_t>(size_t(paddedWidth) * size_t(paddedHeight) * 3, 0)};
    const int left = (paddedWidth - width) / 2, top = (paddedHeight - height) / 2;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x)
        padded.rgb[(size_t(top + y) * size_t(paddedWidth) + size_t(left)) * 3 + size_t(x)] =
            photo.rgb[size_t(y) * size_t(width) * 3 + size_t(x)];
    EXPECT_EQ(fitToPageOnBlack(photo).rgb, fitToPage(padded).rgb) << width << "x" << height;
  }
}

}  // namespace
}  // namespace xmas
