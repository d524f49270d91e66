// xmascard: the Christmas card, in a window, or headless for tests.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/card.h"
#include "app/startup.h"
#include "backends/headless/headless_platform.h"
#include "backends/sdl/sdl_platform.h"
#include "capture/video_encoder.h"
#include "command_line.h"
#include "common/errors.h"
#include "io/stop_signals.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* PICTURE_NAME = "xmas.ddr";

// xmas.ddr in the current folder, then beside the executable, then where an install beside
// the executable's real location keeps it (prefix/bin and prefix/share/xmascard, wherever
// the prefix was moved), then in the data folder the build was configured with.
std::string findPicture() {
  std::error_code ec;
  std::vector<fs::path> places = {fs::path(PICTURE_NAME)};
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(self.parent_path() / PICTURE_NAME);
    places.push_back(self.parent_path().parent_path() / "share" / "xmascard" / PICTURE_NAME);
  }
  places.push_back(fs::path(XMAS_DATA_DIR) / PICTURE_NAME);
  for (const fs::path& p : places) {
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return PICTURE_NAME;  // the loader reports it missing
}

// The video encoder, opened now so that a file that cannot be written stops the run before it
// starts, and fed by the headless run.
std::unique_ptr<xmas::VideoEncoder> recordVideo(xmas::CommandLine& line) {
  xmas::VideoSettings settings;
  settings.path = line.videoPath;
  settings.width = line.videoWidth;
  settings.height = line.videoHeight;
  settings.framesPerSecond = line.videoFps;
  settings.quality = line.videoQuality;
  settings.lengthMilliseconds = std::llround(line.headless.until * 1000);
  settings.progress = ::isatty(STDERR_FILENO) != 0;
  auto encoder = std::make_unique<xmas::VideoEncoder>(settings);
  xmas::VideoEncoder* e = encoder.get();
  xmas::RunVideo& video = line.headless.video;
  video.path = line.videoPath;
  video.framesPerSecond = settings.framesPerSecond;
  video.frame = [e](const xmas::DisplayView* page) { e->addFrame(page); };
  video.sound = [e](std::span<const int16_t> samples) { e->addSamples(samples); };
  video.finish = [e](int64_t milliseconds) {
    std::fprintf(stderr, "%s\n", e->finish(milliseconds).c_str());
  };
  return encoder;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT, SIGTERM and SIGHUP are noted from the very start, and the run ends where the card
  // next waits or steps, with 128 + the signal and its outputs completed.
  xmas::installStopSignals();
  xmas::CommandLine line;
  if (const auto status = xmas::parseCommandLine(argc, argv, line)) return *status;

  std::unique_ptr<xmas::VideoEncoder> video;
  try {
    line.card.picturePath = line.picture.empty() ? findPicture() : line.picture;
    std::unique_ptr<xmas::Platform> platform;
    if (line.headlessMode) {
      if (!line.videoPath.empty()) video = recordVideo(line);
      platform = xmas::makeHeadlessPlatform(line.headless);
    } else {
      line.window.tracePath = line.headless.tracePath;
      platform = xmas::makeSdlPlatform(line.window);
    }
    return xmas::runCardToEnd(*platform, line.card);
  } catch (const xmas::ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xmascard: %s\n", e.what());
    return 2;
  }
}
