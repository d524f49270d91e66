// WebP through libwebp: a still image with its alpha, and the profile from its ICCP chunk.

#include <webp/decode.h>
#include <webp/demux.h>

#include "photo/decoders.h"

namespace xmas {

namespace {

// The profile is optional: a container the demuxer cannot parse, or one without the chunk, gives
// an empty string and not an error.
std::string embeddedProfile(std::string_view bytes) {
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) return {};
  std::string profile;
  WebPChunkIterator chunk;
  if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
      WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    // Copied before the release, as the iterator only points at the chunk's bytes. It needs
    // releasing only when WebPDemuxGetChunk has succeeded.
    profile.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  return profile;
}

}  // namespace

// Reads the header first, so that animations and oversized pictures are refused before the pixel
// buffer is allocated. A picture with alpha or lossless coding has to pass a second limit as well.
DecodedPhoto decodeWebp(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw PhotoError("the WebP library does not match");
  if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK)
    throw PhotoError("damaged WebP (no readable header)");
  if (config.input.has_animation)
    throw PhotoError("an animated WebP; save one frame of it as an image");
  const int64_t width = config.input.width;
  const int64_t height = config.input.height;
  if (width * height > MOST_PHOTO_PIXELS) refuseSize(width, height, MOST_PHOTO_PIXELS);
  // format: 1 lossy, 2 lossless.
  if ((config.input.has_alpha || config.input.format == 2) &&
      width * height > MOST_WEBP_LOSSLESS_PIXELS)
    refuseSize(width, height, MOST_WEBP_LOSSLESS_PIXELS);

  DecodedPhoto out;
  out.storedWidth = static_cast<int>(width);
  out.storedHeight = static_cast<int>(height);
  out.image.width = out.storedWidth;
  out.image.height = out.storedHeight;
  const bool alpha = config.input.has_alpha != 0;
  const size_t channels = alpha ? 4 : 3;
  // Sized for what the decoder writes, four bytes a pixel with alpha; compositeOnBlack later cuts
  // that to three.
  out.image.rgb.assign(size_t(width) * size_t(height) * channels, 0);
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  // The decoder writes straight into rgb, so the vector must not be resized until WebPDecode
  // returns. A row of 1000 pixels with alpha has a stride of 4000 bytes.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.image.rgb.data();
  config.output.u.RGBA.stride = static_cast<int>(size_t(width) * channels);
  config.output.u.RGBA.size = out.image.rgb.size();
  const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
  // Comes before the status test so that the failure path releases too; being external memory, rgb
  // is left alone.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK)
    throw PhotoError(status == VP8_STATUS_NOT_ENOUGH_DATA ? "damaged WebP (it ends early)"
                                                          : "damaged WebP (undecodable)");
  if (alpha) compositeOnBlack(out.image.rgb, width * height);
  out.iccProfile = embeddedProfile(bytes);
  return out;
}

}  // namespace xmas
