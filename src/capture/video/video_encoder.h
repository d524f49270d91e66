#pragma once
// A run of the card as a video file, made in the process through libavformat and libavcodec.
//   .mp4   H.264 (yuv420p) and AAC, 48 kHz mono, the index at the front (faststart)
//   .webm  VP9 (yuv420p) and Opus, 48 kHz mono
// Frames are the shown page sharp-scaled as the window shows it: filling a 4:3 video, and
// letterboxed on black in any other shape (1080x1920 for phone stories). The sound is the
// speaker's samples as they come. A keyframe comes every ten seconds: the picture stands
// still under the snow, and a keyframe of a dithered photo costs as much as seconds of snow.
// The file appears at its name only when finish() completes; an encoder destroyed before that
// leaves nothing behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "capture/video_options.h"
#include "platform/platform.h"

namespace xmas {

struct VideoSettings {
  std::filesystem::path path;  // .mp4 or .webm
  int width = 960;             // both even, 320x240 to 3840x2160
  int height = 720;
  int framesPerSecond = 30;  // the video's own rate, not the snow's
  VideoQuality quality = VideoQuality::Standard;
};

class VideoEncoder {
 public:
  // Opens the codecs and the file under its temporary name: OutputError when the file cannot
  // be written, MissingSupport when libavcodec lacks an encoder or cannot open it.
  explicit VideoEncoder(const VideoSettings& settings);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The next frame: the page through its palette, or black for null (the text screen).
  void addFrame(const DisplayView* page);
  // The next samples of the sound, 48 kHz mono.
  void addSamples(std::span<const int16_t> samples);
  // Ends both streams at this card time (frames and samples missing at the end repeat the last
  // frame and are silent, those beyond it are dropped), renames the file into place and
  // returns the line that tells what was made. Throws OutputError.
  std::string finish(int64_t milliseconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xmas
