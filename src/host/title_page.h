#pragma once
// The card's title screen with given words, and a picture file, drawn by the card's own code
// (drawTitlePage, the loader) onto pages in memory: what a link preview shows of a card.

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/card_words.h"

namespace xmas::host {

// 640 x 350 pixels, row-major, 0xFFRRGGBB.
using ArgbPage = std::vector<uint32_t>;

struct TitleAndPicture {
  ArgbPage title;    // the title as the card shows it once the picture has loaded ("Ready ...")
  ArgbPage picture;  // the picture as the card shows it after the title
};

// `picture` is a picture file that loads (a stored one).
TitleAndPicture drawTitleAndPicture(const CardWords& words, std::string_view picture);

}  // namespace xmas::host
