#include "photo/colour_profile.h"

#include <lcms2.h>

#include <cmath>
#include <memory>

namespace xmas {

namespace {

struct ProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct CurveFree {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
struct TransformFree {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileClose>;
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;
using Transform = std::unique_ptr<void, TransformFree>;

// lcms2 reports a damaged profile through this handler as well as by its answer; the answer is
// enough, and a damaged profile only leaves the colours as stored.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

void transformRows(void* transform, RgbImage& image) {
  const size_t row = size_t(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    uint8_t* line = &image.rgb[row * size_t(y)];
    cmsDoTransform(transform, line, line, static_cast<cmsUInt32Number>(image.width));
  }
}

// H.273's transfer characteristics that are not sRGB's curve. The SDR video curves (BT.709,
// BT.601, BT.2020) are left as sRGB's: images tagged with them are made to be shown so, and
// viewers do. PQ and HLG are HDR, beyond what a 16-colour page can show: their colours are
// taken as if they were sRGB's too.
enum Transfer { GAMMA_22 = 4, GAMMA_28 = 5, LINEAR = 8 };

Curve transferCurve(int transfer) {
  switch (transfer) {
    case GAMMA_22:
      return Curve(cmsBuildGamma(nullptr, 2.2));
    case GAMMA_28:
      return Curve(cmsBuildGamma(nullptr, 2.8));
    case LINEAR:
      return Curve(cmsBuildGamma(nullptr, 1.0));
    default: {
      // IEC 61966-2-1: a power of 2.4 above 0.04045, a straight line below it.
      const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return Curve(cmsBuildParametricToneCurve(nullptr, 4, srgb));
    }
  }
}

bool near(const std::array<double, 2>& a, double x, double y) {
  return std::abs(a[0] - x) < 0.001 && std::abs(a[1] - y) < 0.001;
}

}  // namespace

bool convertToSrgb(RgbImage& image, std::string_view iccProfile) {
  if (iccProfile.empty() || image.width <= 0 || image.height <= 0) return false;
  cmsSetLogErrorHandler(quiet);
  const Profile from(
      cmsOpenProfileFromMem(iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
  if (!from || cmsGetColorSpace(from.get()) != cmsSigRgbData) return false;
  const Profile to(cmsCreate_sRGBProfile());
  if (!to) return false;
  const Transform transform(
      cmsCreateTransform(from.get(), TYPE_RGB_8, to.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
  if (!transform) return false;
  transformRows(transform.get(), image);
  return true;
}

bool convertCodedToSrgb(RgbImage& image, const CodedColours& colours) {
  const bool srgbPrimaries = near(colours.red, 0.64, 0.33) && near(colours.green, 0.30, 0.60) &&
                             near(colours.blue, 0.15, 0.06) && near(colours.white, 0.3127, 0.3290);
  const bool srgbCurve =
      colours.transfer != GAMMA_22 && colours.transfer != GAMMA_28 && colours.transfer != LINEAR;
  if ((srgbPrimaries && srgbCurve) || image.width <= 0 || image.height <= 0) return false;
  for (const auto& xy : {colours.red, colours.green, colours.blue, colours.white})
    if (!(xy[0] > 0 && xy[1] > 0 && xy[0] + xy[1] <= 1)) return false;
  cmsSetLogErrorHandler(quiet);
  const cmsCIExyY white{colours.white[0], colours.white[1], 1.0};
  const cmsCIExyYTRIPLE primaries{{colours.red[0], colours.red[1], 1.0},
                                  {colours.green[0], colours.green[1], 1.0},
                                  {colours.blue[0], colours.blue[1], 1.0}};
  const Curve curve = transferCurve(colours.transfer);
  if (!curve) return false;
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  const Profile from(cmsCreateRGBProfile(&white, &primaries, curves));
  const Profile to(cmsCreate_sRGBProfile());
  if (!from || !to) return false;
  // The white of the file's colours is the viewer's white, as a screen adapts to it.
  const Transform transform(cmsCreateTransform(from.get(), TYPE_RGB_8, to.get(), TYPE_RGB_8,
                                               INTENT_RELATIVE_COLORIMETRIC, 0));
  if (!transform) return false;
  transformRows(transform.get(), image);
  return true;
}

void CmykToSrgb::TransformDelete::operator()(void* t) const {
  cmsDeleteTransform(t);
}

CmykToSrgb::CmykToSrgb(std::string_view iccProfile, bool inverted) : inverted_(inverted) {
  if (iccProfile.empty()) return;
  cmsSetLogErrorHandler(quiet);
  const Profile from(
      cmsOpenProfileFromMem(iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
  if (!from || cmsGetColorSpace(from.get()) != cmsSigCmykData) return;
  const Profile to(cmsCreate_sRGBProfile());
  if (!to) return;
  // lcms2's reversed CMYK is Adobe's: 0 is full ink. Unoptimised, because the table lcms2
  // precalculates for 8-bit inks loses the darks (a dark brown came out a fifth darker);
  // the page needs only a few megapixels of it.
  transform_.reset(cmsCreateTransform(from.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                      to.get(), TYPE_RGB_8, INTENT_PERCEPTUAL,
                                      cmsFLAGS_NOOPTIMIZE));
}

CmykToSrgb::~CmykToSrgb() = default;

void CmykToSrgb::convert(const uint8_t* cmyk, uint8_t* rgb, int pixels) const {
  if (transform_) {
    cmsDoTransform(transform_.get(), cmyk, rgb, static_cast<cmsUInt32Number>(pixels));
    return;
  }
  for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    const unsigned paper = inverted_ ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned light = inverted_ ? cmyk[c] : 255u - cmyk[c];
      rgb[c] = static_cast<uint8_t>((light * paper + 127) / 255);
    }
  }
}

}  // namespace xmas
