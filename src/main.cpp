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
#include "command_line.h"
#include "common/errors.h"
#include "io/stop_signals.h"
#if XMAS_HAS_WINDOW
#include "backends/sdl/sdl_platform.h"
#endif
#if XMAS_HAS_VIDEO
#include "capture/video/video_encoder.h"
#endif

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

#if XMAS_HAS_VIDEO
// The video encoder, opened now so that a file that cannot be written stops the run before it
// starts, and fed by the headless run.
std::shared_ptr<void> recordVideo(xmas::CommandLine& line) {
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
#endif

}  // namespace

int main(int argc, char** argv) {
  // SIGINT, SIGTERM and SIGHUP are noted from the very start, and the run ends where the card
  // next waits or steps, with 128 + the signal and its outputs completed.
  xmas::installStopSignals();
  xmas::CommandLine line;
  std::shared_ptr<void> video;  // the encoder, kept until the run ends
  try {
    if (const auto status = xmas::parseCommandLine(argc, argv, line)) return *status;
    line.card.picturePath = line.picture.empty() ? findPicture() : line.picture;
    std::unique_ptr<xmas::Platform> platform;
    if (line.headlessMode) {
#if XMAS_HAS_VIDEO
      if (!line.videoPath.empty()) video = recordVideo(line);
#endif
      platform = xmas::makeHeadlessPlatform(line.headless);
    } else {
#if XMAS_HAS_WINDOW
      line.window.tracePath = line.headless.tracePath;
      platform = xmas::makeSdlPlatform(line.window);
#endif
    }
    return xmas::runCardToEnd(*platform, line.card);
  } catch (const xmas::ProgramExit& exit) {
    return exit.status;
  } catch (const xmas::HostError& e) {
    return xmas::reportHostError("xmascard", e);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xmascard: %s\n", e.what());
    return 2;
  }
}
