#pragma once
// A dithered page made to look more like its image from a viewer's distance.

#include <vector>

#include "image/rgb_image.h"
#include "picture/index_page.h"

namespace xmas {

// Gives pixels of a 640 x 350 page of the default colours other colours, one at a time, wherever
// that brings the page, blurred as an eye blurs it at a few pixels' distance, closer in CIE Lab
// to the image blurred alike: a few passes of direct binary search. Where the image has colours
// the palette cannot mix, this finds the nearest mix the eye sees, which error diffusion alone
// overshoots. Pixels marked `keep` keep their colour. Integer arithmetic throughout: the same
// bits on every machine and in the browser.
void refineAgainstBlur(const RgbImage& image, const std::vector<bool>& keep, IndexPage& page);

}  // namespace xmas
