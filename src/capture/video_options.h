#pragma once
// The video's options as a user gives them, checked without the codecs: a build without
// video support still says what is wrong with them.

#include <filesystem>
#include <string_view>

namespace xmas {

// "WxH": 4:3, even, at least 160x120 and at most 7680x5760; UsageError otherwise.
void parseVideoSize(std::string_view text, int& width, int& height);
// UsageError unless the name ends in .mp4 or .webm.
void checkVideoName(const std::filesystem::path& path);
// The name ends in .mp4, in any case: H.264 and AAC; otherwise (.webm) VP9 and Opus.
bool isMp4Name(const std::filesystem::path& path);

}  // namespace xmas
