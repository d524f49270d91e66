// HEIC (what iPhones save) and AVIF through libheif with its HEVC and AV1 decoders: the
// primary image, with the rotation and mirroring the file asks for applied by the library.

#include <libheif/heif.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dither/srgb_light.h"
#include "photo/colour_profile.h"
#include "photo/decoders.h"
#include "photo/heif_boxes.h"

namespace xmas {

namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

void check(const heif_error& error) {
  if (error.code != heif_error_Ok)
    throw PhotoError(std::string("damaged HEIF image (") +
                     (error.message ? error.message : "undecodable") + ")");
}

struct NclxFree {
  void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
using Nclx = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// What the decoded picture's planes say of their coding; null when they say nothing.
Nclx imageNclx(const heif_image* image) {
  heif_color_profile_nclx* raw = nullptr;
  const bool said = heif_image_get_nclx_color_profile(image, &raw).code == heif_error_Ok;
  Nclx nclx(raw);  // the library may have made one even when it answers with an error
  return said ? std::move(nclx) : nullptr;
}

// What the file says of its colours, else what its decoded planes say; null when neither does.
Nclx fileNclx(const heif_image_handle* handle, const heif_image* image) {
  heif_color_profile_nclx* raw = nullptr;
  const bool said = heif_image_handle_get_nclx_color_profile(handle, &raw).code == heif_error_Ok;
  Nclx nclx(raw);  // the library may have made one even when it answers with an error
  return said && nclx ? std::move(nclx) : imageNclx(image);
}

// The planes of a decoded Y'CbCr picture and how to turn them into R'G'B'.
class YCbCrPlanes {
 public:
  YCbCrPlanes(const heif_image* image, bool alpha) {
    for (size_t p = 0; p < 3; ++p) {
      planes_[p] = heif_image_get_plane_readonly(image, CHANNELS[p], &strides_[p]);
      if (!planes_[p] || heif_image_get_bits_per_pixel_range(image, CHANNELS[p]) != 8)
        throw PhotoError("damaged HEIF image (undecodable)");
    }
    chromaWidth_ = heif_image_get_width(image, heif_channel_Cb);
    chromaHeight_ = heif_image_get_height(image, heif_channel_Cb);
    if (alpha) {
      alpha_ = heif_image_get_plane_readonly(image, heif_channel_Alpha, &alphaStride_);
      if (!alpha_ || heif_image_get_bits_per_pixel_range(image, heif_channel_Alpha) != 8)
        throw PhotoError("damaged HEIF image (undecodable alpha)");
    }
    // The planes as the decoder coded them when the picture says so; otherwise libheif has
    // made them its own default, BT.601 at full range, from whatever the file's coding was
    // (a BT.709 AVIF read by the file's word would come out too red and too dark).
    double kr = 0.299, kb = 0.114;
    bool full = true;
    if (const Nclx nclx = imageNclx(image)) {
      full = nclx->full_range_flag != 0;
      switch (nclx->matrix_coefficients) {
        case heif_matrix_coefficients_ITU_R_BT_709_5:
          kr = 0.2126, kb = 0.0722;
          break;
        case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
        case heif_matrix_coefficients_ITU_R_BT_2020_2_constant_luminance:
          kr = 0.2627, kb = 0.0593;
          break;
        default:
          break;
      }
    }
    const double kg = 1 - kr - kb;
    yScale_ = full ? 1.0 : 255.0 / 219;
    yOffset_ = full ? 0 : 16;
    const double c = full ? 1.0 : 255.0 / 224;
    crToR_ = 2 * (1 - kr) * c;
    cbToB_ = 2 * (1 - kb) * c;
    cbToG_ = 2 * kb * (1 - kb) / kg * c;
    crToG_ = 2 * kr * (1 - kr) / kg * c;
  }

  // The pixel's R'G'B' composited onto black.
  std::array<uint8_t, 3> at(int x, int y, int width, int height) const {
    const int cx = std::min(chromaWidth_ - 1, x * chromaWidth_ / width);
    const int cy = std::min(chromaHeight_ - 1, y * chromaHeight_ / height);
    const double luma =
        (planes_[0][size_t(y) * size_t(strides_[0]) + size_t(x)] - yOffset_) * yScale_;
    const double cb = planes_[1][size_t(cy) * size_t(strides_[1]) + size_t(cx)] - 128.0;
    const double cr = planes_[2][size_t(cy) * size_t(strides_[2]) + size_t(cx)] - 128.0;
    const unsigned alpha = alpha_ ? alpha_[size_t(y) * size_t(alphaStride_) + size_t(x)] : 255;
    const auto channel = [alpha](double v) {
      const auto byte = static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 255.0)));
      return static_cast<uint8_t>((byte * alpha + 127) / 255);
    };
    return {channel(luma + crToR_ * cr), channel(luma - cbToG_ * cb - crToG_ * cr),
            channel(luma + cbToB_ * cb)};
  }

 private:
  static constexpr heif_channel CHANNELS[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  std::array<const uint8_t*, 3> planes_{};
  std::array<int, 3> strides_{};
  const uint8_t* alpha_ = nullptr;
  int alphaStride_ = 0;
  int chromaWidth_ = 1, chromaHeight_ = 1;
  double yScale_ = 1, yOffset_ = 0, crToR_ = 0, cbToB_ = 0, cbToG_ = 0, crToG_ = 0;
};

// A box of scale x scale pixels averaged in linear light (an edge box over the pixels it has).
RgbImage reducedCopy(const YCbCrPlanes& planes, int width, int height, int scale) {
  RgbImage out;
  out.width = (width + scale - 1) / scale;
  out.height = (height + scale - 1) / scale;
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  std::vector<int64_t> sums(size_t(out.width) * 3);
  std::vector<int32_t> counts(size_t(out.width));
  for (int oy = 0; oy < out.height; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    for (int y = oy * scale; y < std::min(height, (oy + 1) * scale); ++y) {
      for (int x = 0; x < width; ++x) {
        const std::array<uint8_t, 3> p = planes.at(x, y, width, height);
        const size_t ox = size_t(x / scale);
        for (size_t c = 0; c < 3; ++c) sums[ox * 3 + c] += SRGB_TO_LINEAR16[p[c]];
        ++counts[ox];
      }
    }
    uint8_t* to = &out.rgb[size_t(oy) * size_t(out.width) * 3];
    for (size_t i = 0; i < size_t(out.width) * 3; ++i)
      to[i] = scale == 1 ? linear16ToSrgb(static_cast<int32_t>(sums[i]))
                         : linear16ToSrgb(static_cast<int32_t>(sums[i] / counts[i / 3]));
  }
  return out;
}

// The primary image decoded with the heap's new and freed memory filled with `fill` (glibc).
std::unique_ptr<heif_image, ImageFree> decodeOnce(const heif_image_handle* handle,
                                                  const heif_decoding_options* options, int fill) {
#ifdef __GLIBC__
  mallopt(M_PERTURB, fill);
#else
  (void)fill;
#endif
  // As the decoder gives it, Y'CbCr with its colour at half resolution: half the memory of
  // R'G'B' for a 48-megapixel phone photo, made R'G'B' here while it is reduced.
  heif_image* raw = nullptr;
  const heif_error error =
      heif_decode_image(handle, &raw, heif_colorspace_YCbCr, heif_chroma_420, options);
#ifdef __GLIBC__
  mallopt(M_PERTURB, 0);
#endif
  std::unique_ptr<heif_image, ImageFree> image(raw);
  check(error);
  if (heif_error warning{}; heif_image_get_decoding_warnings(image.get(), 0, &warning, 1) > 0)
    throw PhotoError(std::string("damaged HEIF image (") +
                     (warning.message ? warning.message : "undecodable") + ")");
  return image;
}

// Every visible sample of the decoded planes, hashed (FNV-1a).
uint64_t planesHash(const heif_image* image) {
  uint64_t hash = 14695981039346656037ull;
  for (const heif_channel channel :
       {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_Alpha}) {
    if (!heif_image_has_channel(image, channel)) continue;
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
    const int bytes = (heif_image_get_bits_per_pixel(image, channel) + 7) / 8;
    const int width = heif_image_get_width(image, channel) * std::max(bytes, 1);
    const int height = heif_image_get_height(image, channel);
    if (!plane) continue;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        hash = (hash ^ plane[size_t(y) * size_t(stride) + size_t(x)]) * 1099511628211ull;
  }
  return hash;
}

// Refuses a file whose primary image would take more than the tool gives one photo, before
// libheif reads it (its reading of thousands of items alone takes seconds).
void checkCost(std::string_view bytes) {
  const HeifCost cost = heifDecodeCost(bytes, MOST_PHOTO_PIXELS);
  if (cost.items > MOST_HEIF_ITEMS)
    throw PhotoError(std::to_string(cost.items) + " items, more than the " +
                     std::to_string(MOST_HEIF_ITEMS) + " the tool takes");
  const int64_t work = cost.pixels + cost.decodes * HEIF_DECODE_PIXELS;
  if (work > MOST_HEIF_WORK_PIXELS)
    throw PhotoError(std::to_string(cost.decodes) + " coded pictures and " +
                     std::to_string(cost.pixels / 1'000'000) +
                     " million pixels to decode and compose, more than the tool takes");
}

}  // namespace

DecodedPhoto decodeHeif(std::string_view bytes) {
  checkCost(bytes);
  const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) throw PhotoError("out of memory");
  // A side longer than this is refused by the library before it allocates.
  heif_context_set_maximum_image_size_limit(context.get(), 65536);
  check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                   nullptr));
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
  const std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
  const int64_t width = heif_image_handle_get_width(handle.get());
  const int64_t height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0) throw PhotoError("damaged HEIF image (no size)");
  if (width * height > MOST_PHOTO_PIXELS) refuseSize(width, height, MOST_PHOTO_PIXELS);

  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  // What the decoder cannot decode is an error, not a picture finished as best it could: the
  // rest of such a picture would be whatever its memory held.
  options->strict_decoding = 1;
  // Phones save 10-bit HEIC and AVIF: their planes are made 8-bit as the tool reads them.
  options->convert_hdr_to_8bit = 1;
  // The same bytes must give the same picture: libde265 can finish a damaged picture from
  // memory it never wrote, with no warning that libheif passes on. The picture is decoded with
  // the heap's fresh memory filled one way, and again filled another; a picture that differs
  // is refused.
  const uint64_t first = planesHash(decodeOnce(handle.get(), options.get(), 0x5A).get());
  const std::unique_ptr<heif_image, ImageFree> image =
      decodeOnce(handle.get(), options.get(), 0xA5);
  if (planesHash(image.get()) != first)
    throw PhotoError("damaged HEIF image (its picture depends on memory the decoder never wrote)");
  const int decodedWidth = heif_image_get_width(image.get(), heif_channel_Y);
  const int decodedHeight = heif_image_get_height(image.get(), heif_channel_Y);
  if (decodedWidth <= 0 || decodedHeight <= 0 ||
      int64_t{decodedWidth} * decodedHeight > MOST_PHOTO_PIXELS)
    throw PhotoError("damaged HEIF image (undecodable)");
  const YCbCrPlanes planes(image.get(), alpha);

  DecodedPhoto out;
  out.storedWidth = decodedWidth;
  out.storedHeight = decodedHeight;
  // The library's picture stays while ours is made from it: a large one is reduced on the way,
  // as a JPEG is, so that the two together stay within the tool's memory.
  const int64_t cropWidth = std::min<int64_t>(decodedWidth, int64_t{decodedHeight} * 4 / 3);
  int scale = 1;
  while (scale < 8 && cropWidth / (scale * 2) >= LEAST_CROP_WIDTH) scale *= 2;
  out.scaleDenominator = scale;
  out.image = reducedCopy(planes, decodedWidth, decodedHeight, scale);
  if (const size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
      size > 0 &&
      heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_nclx) {
    out.iccProfile.resize(size);
    if (heif_image_handle_get_raw_color_profile(handle.get(), out.iccProfile.data()).code !=
        heif_error_Ok)
      out.iccProfile.clear();
  }
  // Without a profile, the primaries and curve the code points name (Display P3 or BT.2020
  // from phones and cameras).
  if (out.iccProfile.empty()) {
    const Nclx nclx = fileNclx(handle.get(), image.get());
    if (nclx && nclx->color_primaries != heif_color_primaries_unspecified) {
      CodedColours colours;
      colours.red = {nclx->color_primary_red_x, nclx->color_primary_red_y};
      colours.green = {nclx->color_primary_green_x, nclx->color_primary_green_y};
      colours.blue = {nclx->color_primary_blue_x, nclx->color_primary_blue_y};
      colours.white = {nclx->color_primary_white_x, nclx->color_primary_white_y};
      colours.transfer = nclx->transfer_characteristics;
      out.coloursConverted = convertCodedToSrgb(out.image, colours);
    }
  }
  return out;
}

}  // namespace xmas
