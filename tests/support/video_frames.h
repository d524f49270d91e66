#pragma once
// Frames of a video read back with ffmpeg, and the page as the video should show it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/png_file.h"
#include "present/sharp_scaler.h"

namespace xmas::test {

// Frame n of the video as a PNG beside it, read back; empty when ffmpeg fails. ffmpeg's own
// converter repeats each colour sample over its 2 x 2; with `interpolated` the colour is
// interpolated between samples instead, as most players' scalers do.
inline RgbImage videoFrame(const std::filesystem::path& video, int n, bool interpolated = false) {
  const std::filesystem::path png =
      video.parent_path() / (video.stem().string() + "-frame" + std::to_string(n) + ".png");
  const std::string scale =
      interpolated ? ",scale=flags=bilinear+full_chroma_int+full_chroma_inp+accurate_rnd" : "";
  const std::string command = "ffmpeg -v error -y -i '" + video.string() + "' -vf 'select=eq(n\\," +
                              std::to_string(n) + ")" + scale + "' -vsync 0 -frames:v 1 '" +
                              png.string() + "'";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(png)) return {};
  return readPng(png.string());
}

// A 640 x 350 shot sharp-scaled into a width x height frame as the video shows it: filling a
// 4:3 frame, letterboxed on black in another shape.
inline std::vector<uint8_t> shotInFrame(const RgbImage& shot, int width, int height) {
  std::vector<uint32_t> page(size_t(shot.width) * size_t(shot.height));
  for (size_t i = 0; i < page.size(); ++i)
    page[i] = 0xFF000000u | uint32_t(shot.rgb[3 * i]) << 16 | uint32_t(shot.rgb[3 * i + 1]) << 8 |
              shot.rgb[3 * i + 2];
  const PixelRect place = letterbox(width, height);
  SharpScaler scaler;
  scaler.resize({place.width, place.height});
  std::vector<uint32_t> frame(size_t(width) * size_t(height), 0xFF000000u);
  scaler.scale(page.data(), frame.data() + size_t(place.y) * size_t(width) + size_t(place.x),
               width * 4);
  std::vector<uint8_t> rgb;
  rgb.reserve(frame.size() * 3);
  for (const uint32_t p : frame)
    rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return rgb;
}

// Mean absolute difference of 8-bit channels, over 255.
inline double meanAbsoluteDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size()) / 255.0;
}

}  // namespace xmas::test
