// HEIC (what iPhones save) and AVIF through libheif with its HEVC and AV1 decoders: the
// primary image, with the rotation and mirroring the file asks for applied by the library.

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <memory>

#include "photo_formats.h"
#include "picture_light.h"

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

// A box of scale x scale pixels averaged in linear light (an edge box over the pixels it has),
// alpha composited onto black first.
RgbImage reducedCopy(const uint8_t* pixels, int stride, int width, int height, size_t channels,
                     int scale) {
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
      const uint8_t* row = pixels + size_t(stride) * size_t(y);
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row + size_t(x) * channels;
        const unsigned alpha = channels == 4 ? p[3] : 255;
        const size_t ox = size_t(x / scale);
        for (size_t c = 0; c < 3; ++c)
          sums[ox * 3 + c] += SRGB_TO_LINEAR16[(p[c] * alpha + 127) / 255];
        ++counts[ox];
      }
    }
    uint8_t* to = &out.rgb[size_t(oy) * size_t(out.width) * 3];
    for (size_t i = 0; i < size_t(out.width) * 3; ++i)
      to[i] = linear16ToSrgb(static_cast<int32_t>(sums[i] / counts[i / 3]));
  }
  return out;
}

}  // namespace

DecodedPhoto decodeHeif(std::string_view bytes) {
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
  heif_image* rawImage = nullptr;
  check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          options.get()));
  const std::unique_ptr<heif_image, ImageFree> image(rawImage);
  const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* pixels =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const size_t channels = alpha ? 4 : 3;
  if (!pixels || decodedWidth <= 0 || decodedHeight <= 0 ||
      int64_t{decodedWidth} * decodedHeight > MOST_PHOTO_PIXELS ||
      size_t(stride) < size_t(decodedWidth) * channels)
    throw PhotoError("damaged HEIF image (undecodable)");

  DecodedPhoto out;
  out.storedWidth = decodedWidth;
  out.storedHeight = decodedHeight;
  // The library's picture stays while ours is made from it: a large one is reduced on the way,
  // as a JPEG is, so that the two together stay within the tool's memory.
  const int64_t cropWidth = std::min<int64_t>(decodedWidth, int64_t{decodedHeight} * 4 / 3);
  int scale = 1;
  while (scale < 8 && cropWidth / (scale * 2) >= LEAST_CROP_WIDTH) scale *= 2;
  out.scaleDenominator = scale;
  out.image = reducedCopy(pixels, stride, decodedWidth, decodedHeight, channels, scale);
  if (const size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
      size > 0 &&
      heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_nclx) {
    out.iccProfile.resize(size);
    if (heif_image_handle_get_raw_color_profile(handle.get(), out.iccProfile.data()).code !=
        heif_error_Ok)
      out.iccProfile.clear();
  }
  return out;
}

}  // namespace xmas
