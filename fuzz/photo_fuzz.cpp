// Arbitrary bytes as a photo: every input ends in an upright sRGB picture or a refusal, within
// the tool's memory and time.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "photo/photo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const xmas::Photo photo =
        xmas::readPhotoBytes("fuzz", std::string_view(reinterpret_cast<const char*>(data), size));
    if (photo.image.rgb.size() != size_t(photo.image.width) * size_t(photo.image.height) * 3)
      __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
