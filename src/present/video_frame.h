#pragma once
// A video's frame of the shown page, for the native video and the card maker's alike: the page
// sharp-scaled into the frame's 4:3 place (black bars around it in any other shape), all black
// while no page is shown (the text screen), and only what the card drew since the frame before
// scaled again.

#include <cstdint>
#include <vector>

#include "machine/machine_shape.h"
#include "present/change_finder.h"
#include "present/sharp_scaler.h"
#include "present/window_geometry.h"

namespace xmas {

class VideoFrame {
 public:
  VideoFrame(int width, int height);

  // The frame for this moment: the view's page, or black for none (or one without a palette).
  // Returns whether a pixel of the frame may have changed since the last call.
  bool show(const DisplayView* view);

  // width x height ARGB pixels, row after row.
  const uint32_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  PixelRect picturePlace() const { return place_; }

 private:
  int width_;
  int height_;
  PixelRect place_;
  SharpScaler scaler_;
  ChangeFinder page_;  // what the card drew since the last frame
  std::vector<uint32_t> pixels_;
  bool black_ = true;
};

}  // namespace xmas
