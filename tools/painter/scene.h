#pragma once
// The card's default picture: a Christmas night over a snowy village.

#include "picture/index_page.h"

namespace xmas::painter {

IndexPage paintChristmasNight();

// The picture's decorated tree alone, at its place in the picture, on TREE_BACKGROUND.
constexpr uint8_t TREE_BACKGROUND = 3;
IndexPage paintTreeAlone();

}  // namespace xmas::painter
