// Photos to pictures against ImageMagick's Floyd-Steinberg remap to the same 16 colours, on the
// same crop and grid, in the same run: the time of each, and how far each picture looks from
// the photo (the mean colour difference after a blur of 1.5 display pixels, in linear light;
// tests/support/colour_difference.h). The photos are the nature photographs of Debian's
// mate-backgrounds package (GPL-2+); the benchmark skips when it is not installed.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dither/quantise.h"
#include "dither/resample.h"
#include "io/png_file.h"
#include "photo/photo_reader.h"
#include "picture/index_page.h"
#include "support/colour_difference.h"

namespace {

namespace fs = std::filesystem;

const fs::path PHOTOS = "/usr/share/backgrounds/mate/nature";
const fs::path SCRATCH = fs::path(XMAS_BINARY_DIR) / "picture-quality-bench";

std::vector<fs::path> photos() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(PHOTOS, ec))
    if (entry.path().extension() == ".jpg") out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

xmas::RgbImage pageRgb(const xmas::IndexPage& page) {
  return {xmas::PAGE_WIDTH, xmas::PAGE_HEIGHT, xmas::pageToDefaultRgb(page)};
}

fs::path paletteFile() {
  const fs::path path = SCRATCH / "palette.png";
  std::vector<uint8_t> rgb;
  for (const xmas::Rgb& c : xmas::defaultColours()) rgb.insert(rgb.end(), c.begin(), c.end());
  xmas::writePngRgb(path.string(), 16, 1, rgb);
  return path;
}

xmas::RgbImage magickRemap(const fs::path& source, const fs::path& palette) {
  const fs::path out = SCRATCH / ("magick-" + source.filename().string());
  const std::string command = "convert " + source.string() + " -dither FloydSteinberg -remap " +
                              palette.string() + " PNG24:" + out.string();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("convert failed");
  return xmas::readPng(out.string());
}

void BM_OursAgainstMagick(benchmark::State& state, fs::path photo) {
  fs::create_directories(SCRATCH);
  const xmas::RgbImage source = xmas::fitToPage(xmas::readPhoto(photo.string()).image);
  const fs::path sourceFile = SCRATCH / (photo.stem().string() + ".png");
  xmas::writePngRgb(sourceFile.string(), source.width, source.height, source.rgb);
  const fs::path palette = paletteFile();
  xmas::IndexPage ours;
  for (auto _ : state) {
    ours = xmas::quantiseToPage(source, xmas::Dither::FloydSteinberg);
    benchmark::DoNotOptimize(ours.data());
  }
  const xmas::RgbImage magick = magickRemap(sourceFile, palette);
  const double oursError = xmas::test::meanBlurredDifference(source, pageRgb(ours));
  const double magickError = xmas::test::meanBlurredDifference(source, magick);
  state.counters["ours_dE"] = oursError;
  state.counters["magick_dE"] = magickError;
  state.counters["ratio"] = oursError / magickError;
}

// ImageMagick's remap of the same page, timed as a whole command.
void BM_MagickRemap(benchmark::State& state, fs::path photo) {
  fs::create_directories(SCRATCH);
  const xmas::RgbImage source = xmas::fitToPage(xmas::readPhoto(photo.string()).image);
  const fs::path sourceFile = SCRATCH / (photo.stem().string() + ".png");
  xmas::writePngRgb(sourceFile.string(), source.width, source.height, source.rgb);
  const fs::path palette = paletteFile();
  for (auto _ : state) benchmark::DoNotOptimize(magickRemap(sourceFile, palette).rgb.data());
}

const bool registered = [] {
  for (const fs::path& photo : photos()) {
    benchmark::RegisterBenchmark(("BM_OursAgainstMagick/" + photo.stem().string()).c_str(),
                                 BM_OursAgainstMagick, photo)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MagickRemap/" + photo.stem().string()).c_str(),
                                 BM_MagickRemap, photo)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
