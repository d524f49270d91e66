#pragma once
// The page's changed pixels prescaled by whole factors into the page the shown canvas holds,
// as the canvas's bytes R, G, B, A. Only what changed is written: the rest still holds what
// the canvas shows. Outside the card's namespace for the reason put_rectangles.h gives.

#include <cstdint>

#include "present/change_finder.h"
#include "present/window_geometry.h"

namespace xmas_web {

// Every changed pixel of `found`, from `page` (640 x 350, 0xFFRRGGBB), into `out`, the page
// prescaled: 640 factors.width x 350 factors.height pixels.
void prescaleChanges(const xmas::PageChanges& found, const uint32_t* page, xmas::PixelSize factors,
                     uint32_t* out);

}  // namespace xmas_web
