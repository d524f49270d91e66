// Arbitrary bytes as a picture file: every input ends in a picture or a card error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/errors.h"
#include "picture/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto surface = std::make_unique<xmas::Surface>();
  // Entering the card mode afresh clears both pages, as for the card.
  xmas::setTextScreen(*surface);
  xmas::setCardScreen(*surface, 1, 0);
  try {
    xmas::loadPictureBytes(*surface, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const xmas::CardError&) {
  }
  return 0;
}
