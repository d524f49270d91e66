#include "io/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "io/output_file.h"

namespace xmas {

namespace {

// png_image keeps libpng's state; the guard frees it on every path out.
struct PngImage {
  png_image image;
  PngImage() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

[[noreturn]] void fail(const std::string& path, const std::string& what, const char* cause) {
  const std::string message = what + " " + path + ": " + (cause && *cause ? cause : "failed");
  if (what == "cannot write") throw OutputError(message);
  throw InputFileError(message, false);
}

void writePng(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
              png_uint_32 format) {
  if (width <= 0 || height <= 0) fail(path, "cannot write", "the image is empty");
  const size_t bytes =
      static_cast<size_t>(width) * static_cast<size_t>(height) * PNG_IMAGE_PIXEL_SIZE(format);
  if (pixels.size() != bytes) fail(path, "cannot write", "the pixel data does not match the size");
  PngImage png;
  png.image.width = static_cast<png_uint_32>(width);
  png.image.height = static_cast<png_uint_32>(height);
  png.image.format = format;
  // libpng's own file writer removes the path when it fails, whatever was there: the image
  // goes to a file of our own instead, renamed into place only when complete.
  OutputFile file(path);
  errno = 0;
  if (!png_image_write_to_stdio(&png.image, file.stream(), 0, pixels.data(), 0, nullptr)) {
    if (errno != 0) file.fail("write");
    fail(path, "cannot write", png.image.message);
  }
  file.commit();
}

}  // namespace

void writePngRgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb) {
  writePng(path, width, height, rgb, PNG_FORMAT_RGB);
}

void writePngRgba(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
  writePng(path, width, height, rgba, PNG_FORMAT_RGBA);
}

RgbImage readPng(const std::string& path) {
  PngImage png;
  if (!png_image_begin_read_from_file(&png.image, path.c_str()))
    fail(path, "cannot read", png.image.message);
  // The header alone can claim any size: refuse a huge one before allocating for it.
  const uint64_t width = png.image.width;
  const uint64_t height = png.image.height;
  if (width > MAX_PNG_SIDE || height > MAX_PNG_SIDE || width * height > MAX_PNG_PIXELS) {
    fail(path, "cannot read",
         ("the image is " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels, more than " + std::to_string(MAX_PNG_SIDE) + " on a side or " +
          std::to_string(MAX_PNG_PIXELS / (1024 * 1024)) + " megapixels")
             .c_str());
  }
  png.image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(png.image.width);
  out.height = static_cast<int>(png.image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(png.image), 0);
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&png.image, &black, out.rgb.data(), 0, nullptr))
    fail(path, "cannot read", png.image.message);
  return out;
}

}  // namespace xmas
