// HEIC (what iPhones save) and AVIF through libheif with its HEVC and AV1 decoders: the
// primary image, with the rotation and mirroring the file asks for applied by the library.

#include <libheif/heif.h>

#include <cstring>
#include <memory>

#include "photo_formats.h"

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
  out.image.width = decodedWidth;
  out.image.height = decodedHeight;
  const size_t row = size_t(decodedWidth) * channels;
  out.image.rgb.resize(row * size_t(decodedHeight));
  for (int y = 0; y < decodedHeight; ++y)
    std::memcpy(&out.image.rgb[row * size_t(y)], pixels + size_t(stride) * size_t(y), row);
  if (alpha) compositeOnBlack(out.image.rgb, int64_t{decodedWidth} * decodedHeight);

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
