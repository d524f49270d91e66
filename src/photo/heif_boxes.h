#pragma once
// What decoding a HEIF file's primary image would cost, read from the file's own boxes before
// libheif sees it. libheif checks only each side of a declared size, and its API lists neither
// the tiles of a grid nor the layers of an overlay, while it decodes all of them and composes
// them on a canvas whose size only the grid or overlay data gives; a coded picture's true size
// is in its bitstream, whatever its size box says. So the items, their references and
// properties, the grid and overlay data and each coded picture's parameter sets are read here,
// every length checked against the bytes there are.

#include <cstdint>
#include <string_view>

namespace xmas {

struct HeifCost {
  int64_t items = 0;        // items the file lists, which libheif reads through one by one
  int64_t decodes = 0;      // coded pictures decoded for the primary image, alpha included
  int64_t pixels = 0;       // pixels of every picture decoded or composed on the way
  int64_t codedPixels = 0;  // pixels of the coded pictures alone
};

// The cost of the primary image, or PhotoError when the boxes do not hold together, refer to
// items that are not there or nest derived images deeper than a photo does, or as soon as one
// picture, canvas or coded, is larger than mostPixels.
HeifCost heifDecodeCost(std::string_view bytes, int64_t mostPixels);

}  // namespace xmas
