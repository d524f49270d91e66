#pragma once
// How a photo becomes a page: the one rule that the picture tool, the card maker and the card
// host follow, so that the same photo gives the same picture file from each.

#include <optional>

#include "dither/resample.h"
#include "image/rgb_image.h"

namespace xmas {

// What becomes of a photo that is not 4:3: its 4:3 crop, or all of it between black bars.
enum class PhotoFit { Crop, Pad };

struct PageFit {
  enum class Way {
    AsPage,   // a 640 x 350 image is a page already, its pixels as tall as the card shows them
    Scaled,   // a 4:3 photo, all of it
    Cropped,  // the part of the photo in `crop`
    Padded,   // all of the photo, centred on black bars to 4:3
  };
  Way way = Way::AsPage;
  CropBox crop;  // Cropped only
};

// Width : height is exactly 4 : 3.
bool isFourByThree(int width, int height);

// The way for a width x height photo. A 640 x 350 image is taken as a page and a 4:3 photo is
// scaled, whatever `fit` and `centre` say; any other photo is cropped (with its crop's centre
// at `centre`, or where fourByThreeCrop puts it without one) or padded, as `fit` says.
PageFit choosePageFit(int width, int height, PhotoFit fit,
                      std::optional<CropCentre> centre = std::nullopt);

// The 640 x 350 image that way makes of the photo, to be dithered.
RgbImage photoToPage(const RgbImage& photo, const PageFit& fit);

}  // namespace xmas
