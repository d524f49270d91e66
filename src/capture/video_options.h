#pragma once
// The video's options as a user gives them, checked without the codecs: a build without
// video support still says what is wrong with them. The command line turns each failure into
// its usage error.

#include <filesystem>
#include <string_view>

namespace xmas {

// small: about half the bytes, the dithering a little softened; high: about twice, for a
// large screen.
enum class VideoQuality { Small, Standard, High };

constexpr int LEAST_VIDEO_WIDTH = 320, LEAST_VIDEO_HEIGHT = 240;
constexpr int MOST_VIDEO_WIDTH = 3840, MOST_VIDEO_HEIGHT = 2160;  // either way round
constexpr int MOST_VIDEO_FPS = 60;

// "WxH": both even, each side 240..3840, at most 3840x2160 or 2160x3840, at least 320x240 or
// 240x320 (what H.264's levels and phones take); UsageError otherwise.
void parseVideoSize(std::string_view text, int& width, int& height);
// "small", "standard" or "high"; UsageError otherwise.
VideoQuality parseVideoQuality(std::string_view text);
// UsageError unless the name ends in .mp4 or .webm.
void checkVideoName(const std::filesystem::path& path);
// The name ends in .mp4, in any case: H.264 and AAC; otherwise (.webm) VP9 and Opus.
bool isMp4Name(const std::filesystem::path& path);

}  // namespace xmas
