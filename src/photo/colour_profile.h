#pragma once
// Colours to sRGB, the colours the card's palette is in: from an embedded colour profile
// (Display P3 from phones, Adobe RGB from cameras), from the primaries and transfer function a
// HEIC or AVIF names by code instead of a profile, and from a CMYK JPEG's inks.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "image/rgb_image.h"

namespace xmas {

// Converts the image in place with lcms2 and returns true; returns false, the image as it was,
// for a profile lcms2 cannot read or one that is not for RGB.
bool convertToSrgb(RgbImage& image, std::string_view iccProfile);

// Colours named by the code points of ITU-T H.273 (the nclx of HEIF), with the primaries as the
// decoder gives them in CIE xy.
struct CodedColours {
  std::array<double, 2> red{}, green{}, blue{}, white{};
  int transfer = 13;  // H.273 transfer characteristics; 13 is sRGB's curve
};

// Converts the image in place and returns true, unless the colours are sRGB's already (BT.709
// primaries and white under an SDR curve), or the primaries are no triangle lcms2 can take:
// then it returns false and leaves the image as it was.
bool convertCodedToSrgb(RgbImage& image, const CodedColours& colours);

// A CMYK JPEG's pixels to sRGB: through its embedded CMYK profile where lcms2 takes it, or else
// by the plain inverse of ink over paper. `inverted` is Adobe's way (from its APP14 marker):
// 255 means no ink.
class CmykToSrgb {
 public:
  CmykToSrgb(std::string_view iccProfile, bool inverted);
  ~CmykToSrgb();
  CmykToSrgb(const CmykToSrgb&) = delete;
  CmykToSrgb& operator=(const CmykToSrgb&) = delete;

  // `pixels` CMYK quadruples into RGB triples.
  void convert(const uint8_t* cmyk, uint8_t* rgb, int pixels) const;
  // The embedded profile made the colours.
  bool throughProfile() const { return transform_ != nullptr; }

 private:
  struct TransformDelete {
    void operator()(void* t) const;
  };
  std::unique_ptr<void, TransformDelete> transform_;
  bool inverted_;
};

}  // namespace xmas
