#pragma once
// PNG files of 8-bit RGB pixels, for the shots, the picture tool and the tests. Failures throw
// OutputError (writing) or InputFileError (reading) naming the file and the cause.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/rgb_image.h"

namespace xmas {

// rgb holds width x height x 3 bytes, R G B, rows top first. The file appears at path only when
// complete; a failure leaves whatever was there as it was (OutputFile).
void writePngRgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb);
// rgba holds width x height x 4 bytes, R G B A with straight alpha.
void writePngRgba(const std::string& path, int width, int height, std::span<const uint8_t> rgba);

// The largest image readPng accepts: a few times any screen, far below what would exhaust memory.
constexpr uint64_t MAX_PNG_SIDE = 16384;
constexpr uint64_t MAX_PNG_PIXELS = 64 * 1024 * 1024;

// Any PNG (palette, grey, 16-bit, with alpha) as 8-bit RGB; transparency is composed on black.
RgbImage readPng(const std::string& path);

}  // namespace xmas
