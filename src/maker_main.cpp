// The card maker's side in wasm: the picture tool's way from a photo to a picture file, the
// title's fitting rule, and the card recorded on the virtual clock for the page's video. The
// page (make.js) calls these; maker_bridge.js is the page's side of the recording.

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/title_screen.h"
#include "backends/recording/recording_platform.h"
#include "common/errors.h"
#include "machine/page_pixels.h"
#include "maker/card_picture.h"
#include "present/video_frame.h"
#include "text/utf8.h"

extern "C" {
// A frame for the video, BGRX bytes (0xFFRRGGBB words); waits for the page's encoder. Not 0:
// the page cannot go on.
int xmas_maker_frame(const uint32_t* pixels, int width, int height, double frame);
// Speaker samples, 48 kHz mono.
void xmas_maker_sound(const int16_t* samples, int count);
}

namespace {

constexpr const char* RECORDED_PICTURE = "card.ddr";  // read from memory

std::string lastText;  // what the last call hands back, alive until the next

}  // namespace

extern "C" {

// The crop frame for a photo: left, top, width, height into out[4].
EMSCRIPTEN_KEEPALIVE void xmas_maker_crop(int width, int height, double x, double y, int* out) {
  const xmas::CropBox f = xmas::cropFrame(width, height, x, y);
  out[0] = f.left;
  out[1] = f.top;
  out[2] = f.width;
  out[3] = f.height;
}

// 1 when a width x height photo becomes its page through a crop (the page shows the crop frame
// then), 0 when it is taken whole: as a page, scaled, or padded when `pad` is not 0.
EMSCRIPTEN_KEEPALIVE int xmas_maker_cropped(int width, int height, int pad) {
  const xmas::PhotoFit fit = pad ? xmas::PhotoFit::Pad : xmas::PhotoFit::Crop;
  return xmas::choosePageFit(width, height, fit).way == xmas::PageFit::Way::Cropped;
}

// The picture file of width x height RGBA pixels (straight alpha, composed on black); its
// bytes stay until the next call, their count in *size. Null with the reason in
// xmas_maker_error() when it cannot be made.
EMSCRIPTEN_KEEPALIVE const char* xmas_maker_picture(const uint8_t* rgba, int width, int height,
                                                    int pad, double x, double y, int* size) {
  try {
    xmas::RgbImage photo{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
      const unsigned alpha = rgba[i * 4 + 3];
      for (size_t c = 0; c < 3; ++c)
        photo.rgb[i * 3 + c] = static_cast<uint8_t>((rgba[i * 4 + c] * alpha + 127) / 255);
    }
    lastText =
        xmas::pictureFromPhoto(photo, pad ? xmas::PhotoFit::Pad : xmas::PhotoFit::Crop, x, y);
    *size = static_cast<int>(lastText.size());
    return lastText.data();
  } catch (const std::exception& e) {
    lastText = e.what();
    *size = -1;
    return lastText.c_str();
  }
}

// The fitting rule for one line (0 the greeting, 1 the from line): size and room left into
// out[2]; returns the characters the font lacks.
EMSCRIPTEN_KEEPALIVE const char* xmas_maker_fit(int line, const char* text, int* out) {
  const xmas::LineFit fit =
      xmas::fitTitleLine(line == 0 ? xmas::TitleLine::Greeting : xmas::TitleLine::From, text);
  out[0] = fit.size;
  out[1] = fit.charactersLeft;
  lastText = xmas::encodeUtf8(fit.missing);
  return lastText.c_str();
}

// The card with this picture and these words for `seconds` of card time at `fps` frames a
// second, each frame scaled to width x height as the native video scales it; the exit status.
EMSCRIPTEN_KEEPALIVE int xmas_maker_record(const uint8_t* picture, int pictureSize,
                                           const char* greeting, const char* from, int seconds,
                                           int fps, int width, int height) {
  xmas::CardOptions card;
  card.picturePath = RECORDED_PICTURE;
  card.greeting = greeting;
  card.from = from;

  xmas::VideoFrame shown(width, height);  // as the native video makes its frames

  xmas::RecordingOptions options;
  options.picture.assign(reinterpret_cast<const char*>(picture), static_cast<size_t>(pictureSize));
  options.untilMilliseconds = int64_t{seconds} * 1000;
  options.framesPerSecond = fps;
  options.frame = [&](const xmas::DisplayView* view, int64_t frame) {
    shown.show(view);
    if (xmas_maker_frame(shown.pixels(), width, height, static_cast<double>(frame)) != 0)
      throw xmas::ProgramExit{1};
  };
  options.sound = [](std::span<const int16_t> samples) {
    xmas_maker_sound(samples.data(), static_cast<int>(samples.size()));
  };
  auto platform = xmas::makeRecordingPlatform(options);
  return xmas::runCardToEnd(*platform, card);
}

}  // extern "C"
