#pragma once
// Photo files made in memory for the tests: JPEG through libjpeg-turbo's encoder.

#include <cstddef>
#include <cstdio>
// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/png_file.h"

namespace xmas::test {

// A JPEG of `components` 8-bit samples a pixel in the colour space given; a CMYK one carries
// Adobe's APP14 marker, as libjpeg writes it, unless `adobeMarker` is false.
inline std::string jpegOf(const uint8_t* samples, int width, int height, int components,
                          J_COLOR_SPACE space, int quality, bool adobeMarker = true) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (!adobeMarker) info.write_Adobe_marker = FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(
        &samples[size_t(info.next_scanline) * size_t(width) * size_t(components)]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

inline std::string jpeg(const RgbImage& image, int quality = 92) {
  return jpegOf(image.rgb.data(), image.width, image.height, 3, JCS_RGB, quality);
}

}  // namespace xmas::test
