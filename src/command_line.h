#pragma once
// The card's command line: what one run of the program asks for.

#include <optional>
#include <string>

#include "app/card.h"
#include "backends/headless/headless_platform.h"
#include "backends/sdl/sdl_platform.h"
#include "capture/video_options.h"

namespace xmas {

struct CommandLine {
  CardOptions card;
  SdlOptions window;
  HeadlessOptions headless;
  bool headlessMode = false;
  std::string picture;    // empty: look for the default picture
  std::string videoPath;  // empty: no video
  int videoWidth = 960;   // letterboxed when not 4:3
  int videoHeight = 720;
  int videoFps = 30;  // the video's frames per second; the snow keeps --fps
  VideoQuality videoQuality = VideoQuality::Standard;
};

// Reads argv into `line`. Returns the status to end with at once: 0 after --help or --version
// (printed on stdout), 2 after a usage error (one line on stderr). nullopt: run the card.
std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& line);

}  // namespace xmas
