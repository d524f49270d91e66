#pragma once
// The card's command line: what one run of the program asks for.

#include <optional>
#include <string>
#include <vector>

#include "app/card.h"
#include "backends/headless/headless_platform.h"
#include "backends/sdl/sdl_platform.h"
#include "capture/video_options.h"
#include "io/output_names.h"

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

// Reads argv into `line` and checks it whole, before anything is opened: an option the card
// that runs would not honour, two outputs naming one file, an output folder that is not there.
// Returns the status to end with at once, 0, after --help or --version (printed on stdout);
// nullopt: run the card. Throws UsageError pointing to --help for a wrong option, OutputError
// for an output that cannot be written.
std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& line);

// The files the run will write, each with the option that names it.
std::vector<NamedOutput> outputsOf(const CommandLine& line);

}  // namespace xmas
