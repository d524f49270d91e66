// Arbitrary bytes as a headless input script: every input is a list of events or a clear error.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "io/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    xmas::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
