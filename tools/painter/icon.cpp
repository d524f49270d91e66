/*
 * Turns the tree painted by paintTreeAlone into a square image with transparency, and prints such
 * an image as C++ source. paintIcon finds the tree's bounding box, lays a square over it in shown
 * units and averages the palette colours of many sample points under each icon pixel. Samples that
 * miss the tree add no colour but lower the alpha. windowIconSource works on the finished bytes
 * and leaves the image as it is.
 */
#include "icon.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "canvas.h"
#include "picture/index_page.h"
#include "scene.h"

namespace xmas::painter {

namespace {

// The edges start inside out, so the first tree pixel found sets all four of them.
struct Box {
  int left = PAGE_WIDTH, top = PAGE_HEIGHT, right = -1, bottom = -1;  // inclusive
};

Box treeBounds(const IndexPage& tree) {
  Box box;
  for (int y = 0; y < PAGE_HEIGHT; ++y)
    for (int x = 0; x < PAGE_WIDTH; ++x)
      if (tree[static_cast<size_t>(y * PAGE_WIDTH + x)] != TREE_BACKGROUND) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

}  // namespace

RgbaImage paintIcon(int size) {
  const IndexPage tree = paintTreeAlone();
  const Box box = treeBounds(tree);
  const auto colours = defaultColours();
  // A square as the picture is shown: PIXEL_ASPECT shown pixels a row. The tree's height
  // decides, with a little room around it.
  const double shownHeight = (box.bottom - box.top + 1) * PIXEL_ASPECT;
  const double side = std::max<double>(shownHeight, box.right - box.left + 1) * 1.04;
  // The edges are inclusive, hence the + 1: columns 10 to 19 cover 10.0 to 20.0, with their centre
  // at 15.
  const double centreX = (box.left + box.right + 1) / 2.0;
  const double centreY = (box.top + box.bottom + 1) / 2.0 * PIXEL_ASPECT;
  const double step = side / size;  // shown pixels per icon pixel
  // Enough samples an icon pixel that every page pixel under it counts.
  const int samples = std::max(4, static_cast<int>(std::ceil(step)) * 2);

  RgbaImage icon;
  icon.size = size;
  icon.rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int v = 0; v < size; ++v) {
    for (int u = 0; u < size; ++u) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int j = 0; j < samples; ++j) {
        for (int i = 0; i < samples; ++i) {
          const double sx = centreX - side / 2 + (u + (i + 0.5) / samples) * step;
          // Rows are measured in shown units up to here; the division turns them back into page
          // rows.
          const double sy = (centreY - side / 2 + (v + (j + 0.5) / samples) * step) / PIXEL_ASPECT;
          const int x = static_cast<int>(std::floor(sx));
          const int y = static_cast<int>(std::floor(sy));
          if (x < 0 || y < 0 || x >= PAGE_WIDTH || y >= PAGE_HEIGHT) continue;
          const uint8_t index = tree[static_cast<size_t>(y * PAGE_WIDTH + x)];
          if (index == TREE_BACKGROUND) continue;
          r += colours[index][0];
          g += colours[index][1];
          b += colours[index][2];
          covered += 1;
        }
      }
      uint8_t* out =
          &icon.rgba[(static_cast<size_t>(v) * static_cast<size_t>(size) + static_cast<size_t>(u)) *
                     4];
      if (covered == 0) continue;  // transparent black
      out[0] = static_cast<uint8_t>(std::lround(r / covered));
      out[1] = static_cast<uint8_t>(std::lround(g / covered));
      out[2] = static_cast<uint8_t>(std::lround(b / covered));
      // With 4 x 4 samples and 4 of them on the tree, alpha is 255 * 4 / 16, rounded to 64.
      out[3] = static_cast<uint8_t>(std::lround(255 * covered / (samples * samples)));
    }
  }
  return icon;
}

std::string windowIconSource(const RgbaImage& icon) {
  std::ostringstream text;
  text << "// Made by xmascard-painter from the default picture's tree.\n"
       << "#include \"backends/sdl/window_icon.h\"\n\n"
       << "namespace xmas {\n\n"
       << "const unsigned char WINDOW_ICON_RGBA[WINDOW_ICON_BYTES] = {";
  // The cast makes the stream print numbers, not characters.
  for (size_t i = 0; i < icon.rgba.size(); ++i)
    text << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(icon.rgba[i]) << ',';
  text << "\n};\n\n}  // namespace xmas\n";
  return text.str();
}

}  // namespace xmas::painter
