#include "photo_profile.h"

#include <lcms2.h>

#include <memory>

namespace xmas {

namespace {

struct ProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDelete {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// lcms2 reports a damaged profile through this handler as well as by its answer; the answer is
// enough, and a damaged profile only leaves the colours as stored.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

bool convertToSrgb(RgbImage& image, std::string_view iccProfile) {
  if (iccProfile.empty() || image.width <= 0 || image.height <= 0) return false;
  cmsSetLogErrorHandler(quiet);
  const Profile from(
      cmsOpenProfileFromMem(iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
  if (!from || cmsGetColorSpace(from.get()) != cmsSigRgbData) return false;
  const Profile to(cmsCreate_sRGBProfile());
  if (!to) return false;
  const std::unique_ptr<void, TransformDelete> transform(
      cmsCreateTransform(from.get(), TYPE_RGB_8, to.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
  if (!transform) return false;
  const size_t row = size_t(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    uint8_t* line = &image.rgb[row * size_t(y)];
    cmsDoTransform(transform.get(), line, line, static_cast<cmsUInt32Number>(image.width));
  }
  return true;
}

}  // namespace xmas
