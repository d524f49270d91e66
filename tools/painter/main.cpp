// xmascard-painter OUT.ddr: paints the card's default picture and writes it as a picture file.
// xmascard-painter --icons DIR: paints the card's icon from the picture's tree:
// DIR/<N>x<N>/apps/xmascard.png for every icon size, and DIR/window_icon.cpp for the window.
// xmascard-painter --icon SIZE OUT.png: the icon at one size (the web card's icons).

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "backends/sdl/window_icon.h"
#include "icon.h"
#include "io/png_file.h"
#include "picture/picture_writer.h"
#include "scene.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void writeIcons(const std::filesystem::path& dir) {
  using namespace xmas::painter;
  for (const int size : ICON_SIZES) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = dir / name / "apps";
    std::filesystem::create_directories(folder);
    const RgbaImage icon = paintIcon(size);
    xmas::writePngRgba((folder / "xmascard.png").string(), size, size, icon.rgba);
  }
  writeText((dir / "window_icon.cpp").string(),
            windowIconSource(paintIcon(xmas::WINDOW_ICON_SIZE)));
}

}  // namespace

int main(int argc, char** argv) {
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  const bool icon = argc == 4 && std::string(argv[1]) == "--icon";
  const int iconSize = icon ? std::atoi(argv[2]) : 0;
  if ((argc != 2 && !icons && !icon) || (icon && (iconSize < 16 || iconSize > 1024))) {
    std::cerr << "usage: xmascard-painter OUT.ddr | xmascard-painter --icons DIR | "
                 "xmascard-painter --icon SIZE OUT.png (16..1024)\n";
    return 2;
  }
  try {
    if (icon) {
      const auto image = xmas::painter::paintIcon(iconSize);
      xmas::writePngRgba(argv[3], iconSize, iconSize, image.rgba);
    } else if (icons) {
      writeIcons(argv[2]);
    } else {
      writeText(argv[1], xmas::encodePictureFile(xmas::painter::paintChristmasNight()));
    }
  } catch (const std::exception& e) {
    std::cerr << "xmascard-painter: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
