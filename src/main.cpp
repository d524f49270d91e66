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
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "capture/video/video_encoder.h"
#include "present/progress_line.h"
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
// How far the video is, on the terminal that shows the run: a line redrawn at most ten times
// a second as the frames are made, and left standing at the end.
class VideoProgress {
 public:
  VideoProgress(int64_t totalFrames, bool shown)
      : total_(static_cast<double>(std::max<int64_t>(1, totalFrames))), shown_(shown) {}

  void frameMade() {
    ++frames_;
    show(false);
  }
  void finished() { show(true); }

 private:
  // The width of the terminal on stderr; 80 when it does not say.
  static int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
      const int n = std::atoi(columns);
      if (n > 0) return n;
    }
    return 80;
  }

  void show(bool last) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    lastDrawn_ = now;
    drawn_ = true;
    const double done = std::min(1.0, static_cast<double>(frames_) / total_);
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    std::fputs(("\r" + xmas::progressLine(done, elapsed, last, terminalColumns())).c_str(), stderr);
    if (last) std::fputs("\n", stderr);
    std::fflush(stderr);
  }

  double total_;
  bool shown_;
  int64_t frames_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
};

// The video encoder, opened now so that a file that cannot be written stops the run before it
// starts, and fed by the headless run.
std::shared_ptr<void> recordVideo(xmas::CommandLine& line) {
  xmas::VideoSettings settings;
  settings.path = line.videoPath;
  settings.width = line.videoWidth;
  settings.height = line.videoHeight;
  settings.framesPerSecond = line.videoFps;
  settings.quality = line.videoQuality;
  struct Recording {
    Recording(const xmas::VideoSettings& settings, int64_t frames, bool shown)
        : encoder(settings), progress(frames, shown) {}
    xmas::VideoEncoder encoder;
    VideoProgress progress;
  };
  auto recording = std::make_shared<Recording>(
      settings, std::llround(line.headless.until * settings.framesPerSecond),
      ::isatty(STDERR_FILENO) != 0);
  Recording* r = recording.get();
  xmas::RunVideo& video = line.headless.video;
  video.path = line.videoPath;
  video.framesPerSecond = settings.framesPerSecond;
  video.frame = [r](const xmas::DisplayView* page) {
    r->encoder.addFrame(page);
    r->progress.frameMade();
  };
  video.sound = [r](std::span<const int16_t> samples) { r->encoder.addSamples(samples); };
  video.finish = [r](int64_t milliseconds) {
    const std::string made = r->encoder.finish(milliseconds);
    r->progress.finished();
    std::fprintf(stderr, "%s\n", made.c_str());
  };
  return recording;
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
