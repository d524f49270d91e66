#pragma once
// The card's default picture: a Christmas night over a snowy village.

#include "picture_page.h"

namespace xmas::painter {

IndexPage paintChristmasNight();

}  // namespace xmas::painter
