#include "capture/video_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

#include "common/errors.h"

namespace xmas {

namespace {

bool endsWith(const std::filesystem::path& path, std::string_view suffix) {
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.size() > suffix.size() && name.ends_with(suffix);
}

}  // namespace

bool isMp4Name(const std::filesystem::path& path) {
  return endsWith(path, ".mp4");
}

void parseVideoSize(std::string_view text, int& width, int& height) {
  const auto bad = [&](const std::string& why) {
    return UsageError("--video-size \"" + std::string(text) + "\": " + why);
  };
  const size_t x = text.find('x');
  if (x == std::string_view::npos) throw bad("wants WxH, as 960x720");
  int w = 0, h = 0;
  const auto number = [](std::string_view digits, int& value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  };
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h))
    throw bad("wants WxH, as 960x720");
  if (int64_t{w} * 3 != int64_t{h} * 4) throw bad("the card is 4:3, as 640x480 or 960x720");
  if (h % 2 != 0) throw bad("both sides must be even (a multiple of 8x6)");
  if (w < 160 || w > 7680) throw bad("from 160x120 to 7680x5760");
  width = w;
  height = h;
}

void checkVideoName(const std::filesystem::path& path) {
  if (!endsWith(path, ".mp4") && !endsWith(path, ".webm"))
    throw UsageError("--video \"" + path.string() +
                     "\": the name ends in .mp4 (H.264 + AAC) or .webm (VP9 + Opus)");
}

}  // namespace xmas
