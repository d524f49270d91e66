/*
 * Turns the video's size and quality texts into values and checks its file name, throwing a
 * UsageError that quotes the refused text. Both name checks share endsWith, so they agree on case.
 * isMp4Name refuses nothing: a name with neither suffix merely gives false, and only
 * checkVideoName rejects it.
 */
#include "capture/video_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/errors.h"

namespace xmas {

namespace {

bool endsWith(const std::filesystem::path& path, std::string_view suffix) {
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Strictly longer, so a bare ".mp4" with nothing before the suffix does not count.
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
    // The digits must be used up: "960x720x2" splits at the first x, and "720x2" stops short of
    // its end.
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  };
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h))
    throw bad("wants WxH, as 960x720");
  if (w % 2 != 0 || h % 2 != 0) throw bad("both sides must be even");
  // Sorting the sides lets one test serve both orientations: 1080x1920 passes as 1920 by 1080,
  // while 2400x2400 fails because its shorter side exceeds 2160.
  const int longer = std::max(w, h), shorter = std::min(w, h);
  if (longer < LEAST_VIDEO_WIDTH || shorter < LEAST_VIDEO_HEIGHT || longer > MOST_VIDEO_WIDTH ||
      shorter > MOST_VIDEO_HEIGHT)
    throw bad("from 320x240 to 3840x2160, or the same turned (1080x1920)");
  // Written only after every check, so a throw leaves the caller's size untouched.
  width = w;
  height = h;
}

VideoQuality parseVideoQuality(std::string_view text) {
  if (text == "small") return VideoQuality::Small;
  if (text == "standard") return VideoQuality::Standard;
  if (text == "high") return VideoQuality::High;
  throw UsageError("--video-quality \"" + std::string(text) + "\": small, standard or high");
}

void checkVideoName(const std::filesystem::path& path) {
  if (!endsWith(path, ".mp4") && !endsWith(path, ".webm"))
    throw UsageError("--video \"" + path.string() +
                     "\": the name ends in .mp4 (H.264 + AAC) or .webm (VP9 + Opus)");
}

}  // namespace xmas
