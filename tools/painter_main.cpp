// xmascard-painter OUT.ddr: paints the card's default picture and writes it as a picture file.

#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "painter_scene.h"
#include "picture_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xmascard-painter OUT.ddr\n";
    return 2;
  }
  try {
    const std::string picture = xmas::encodePictureFile(xmas::painter::paintChristmasNight());
    std::ofstream out(argv[1], std::ios::binary);
    out << picture;
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "xmascard-painter: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
