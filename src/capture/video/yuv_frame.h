#pragma once
// The card's frames as the video's 4:2:0 Y'CbCr (BT.601 matrix, studio range, as the stream
// is tagged). Each 2 x 2 of pixels shares one colour sample, the mean of their colours, which
// stands at their centre. A dithered picture's neighbouring dots are often far apart in
// colour, and the shared sample then shifts each dot's channels: so each pixel's luma is
// chosen to bring its R'G'B' back as close as it can (least absolute difference over the
// three channels) rather than by the matrix alone. Players spread the samples over the pixels
// in two ways, repeating each over its 2 x 2 (ffmpeg's converter) or interpolating between
// neighbouring samples (most screens' scalers): the luma chosen is the one best for both
// together, so that neither is left much worse for the other's sake.

#include <cstdint>
#include <vector>

namespace xmas {

struct YuvPlanes {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int yPitch, cbPitch, crPitch;  // bytes a row
};

class YuvConverter {
 public:
  // Frames of width x height pixels, both even.
  YuvConverter(int width, int height);

  // The frame's 0xAARRGGBB pixels (pitch in pixels) into the planes, whose colour planes are
  // half as wide and half as high. Only what changed since the last frame is worked on, and
  // the planes are expected to hold what the last call made elsewhere.
  void convert(const uint32_t* argb, int pitch, const YuvPlanes& out);

 private:
  int width_, height_;
  std::vector<uint32_t> converted_;  // the pixels the planes were made from
  std::vector<uint8_t> changed_;     // each 2 x 2 whose lumas are to be made anew
};

// The R'G'B' a player shows for the luma and colour sample given, clamped to 0..255.
void yuvToRgb(int y, int cb, int cr, uint8_t rgb[3]);

}  // namespace xmas
