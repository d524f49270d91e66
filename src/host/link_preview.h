#pragma once
// The picture a messenger shows for a card's link: 1200 x 630, a JPEG of at most 300 KB.
// The title with the sender's words at 4:3 across the left 840 x 630, and beside it the middle
// 360 x 630 of their picture at the same scale; both sharp-scaled as the window shows the card.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/card_words.h"

namespace xmas::host {

constexpr int PREVIEW_WIDTH = 1200, PREVIEW_HEIGHT = 630;
constexpr int PREVIEW_TITLE_WIDTH = 840;  // 630 at 4:3
constexpr std::size_t PREVIEW_MAX_BYTES = 300'000;

// `picture` is a picture file that loads.
std::string renderLinkPreview(const CardWords& words, std::string_view picture);

// The JPEG of RGB rows at the highest quality from 88 down that fits `maxBytes`.
std::string encodeJpegWithin(const unsigned char* rgb, int width, int height, std::size_t maxBytes);

}  // namespace xmas::host
