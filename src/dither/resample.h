#pragma once
// Fitting a photograph-like image with square pixels onto the 640 x 350 page shown at 4:3.

#include <optional>

#include "image/rgb_image.h"

namespace xmas {

// A rectangle of the image, in its pixels.
struct CropBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Where a crop's centre goes, in percent of the image's width and height (0..100).
struct CropCentre {
  double x = 50;
  double y = 50;
};

// The largest 4:3 rectangle of a width x height image. Without a centre: a picture taller
// than 4:3 is cropped toward its top, the crop's top a third of the way down the spare height
// (where faces are in portraits), and a wider one is centred. With one, the crop's centre goes
// there, and the crop is moved back inside the image where it would leave it.
CropBox fourByThreeCrop(int width, int height, std::optional<CropCentre> centre = std::nullopt);

// The box of the image scaled to 640 x 350 by area averaging in linear light. The result's
// pixels are 1.371 times as tall as wide, as the card shows them.
RgbImage fitToPage(const RgbImage& image, const CropBox& box);
// The same for the crop fourByThreeCrop chooses.
RgbImage fitToPage(const RgbImage& image);

// All of the image, centred on black bars to the smallest 4:3 rectangle that holds it, scaled
// to the page as fitToPage scales that rectangle. The bars are never made: the work and the
// memory are the image's and the page's, however thin the image is.
RgbImage fitToPageOnBlack(const RgbImage& image);

}  // namespace xmas
