#pragma once
// Writing a page as a picture file the card's loader reads back exactly.

#include <string>

#include "picture/index_page.h"

namespace xmas {

// Five 640 x 70 strips captured at the loader's rows; each strip is the block's 11202 words,
// then words of 0 up to the strip buffer's 22405, as "count/value" runs ending in CR LF.
// Row 349 is not in any strip.
std::string encodePictureFile(const IndexPage& page);

}  // namespace xmas
