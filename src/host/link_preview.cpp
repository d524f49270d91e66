/*
 * Composes the preview as raw RGB and packs it as a JPEG under a byte limit. The title and picture
 * pages are drawn together, scaled to one size and joined side by side in a single buffer. That
 * buffer then goes through the libjpeg encoder, again at a lower quality each time the result is
 * too large. Failures leave as exceptions.
 */
#include "host/link_preview.h"

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/title_page.h"
#include "machine/machine_shape.h"
#include "present/sharp_scaler.h"

namespace xmas::host {

namespace {

std::vector<uint32_t> sharpScaled(const ArgbPage& page, int width, int height) {
  SharpScaler scaler;
  scaler.resize(PixelSize{width, height});
  std::vector<uint32_t> out(static_cast<std::size_t>(width) * height);
  scaler.scale(page.data(), out.data(), width * 4);
  return out;
}

std::string encodeJpeg(const unsigned char* rgb, int width, int height, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // libjpeg's own error_exit ends the process; throwing instead brings the failure to the catch
  // below, which frees the encoder and its buffer.
  errors.error_exit = [](j_common_ptr) { throw std::runtime_error("JPEG encoding failed"); };
  jpeg_create_compress(&info);
  // Null and zero make jpeg_mem_dest allocate the buffer with malloc, so both ways out release it
  // with std::free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::string out;
  try {
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // This reads in_color_space and resets the other settings, so it must come after the one and
    // before the quality, sampling and coding choices below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full colour resolution: the card's one-pixel red and green edges would bleed at half.
    for (int c = 0; c < 3; ++c) {
      info.comp_info[c].h_samp_factor = 1;
      info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = const_cast<unsigned char*>(rgb) +
                     static_cast<std::size_t>(info.next_scanline) * width * 3;
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Only jpeg_finish_compress leaves the final address and length in buffer and size, so the
    // copy waits for it.
    out.assign(reinterpret_cast<const char*>(buffer), size);
  } catch (...) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw;
  }
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace

std::string encodeJpegWithin(const unsigned char* rgb, int width, int height,
                             std::size_t maxBytes) {
  std::string jpeg;
  // At most twelve tries: 88, 82, 76 and so on down to 22; the next, 16, is below the floor and
  // ends in the exception.
  for (int quality = 88; quality >= 20; quality -= 6) {
    jpeg = encodeJpeg(rgb, width, height, quality);
    if (jpeg.size() <= maxBytes) return jpeg;
  }
  throw std::runtime_error("the preview does not fit its size even at low quality");
}

std::string renderLinkPreview(const CardWords& words, std::string_view picture) {
  const TitleAndPicture pages = drawTitleAndPicture(words, picture);
  const std::vector<uint32_t> title = sharpScaled(pages.title, PREVIEW_TITLE_WIDTH, PREVIEW_HEIGHT);
  const std::vector<uint32_t> scene =
      sharpScaled(pages.picture, PREVIEW_TITLE_WIDTH, PREVIEW_HEIGHT);
  constexpr int SCENE_WIDTH = PREVIEW_WIDTH - PREVIEW_TITLE_WIDTH;
  constexpr int SCENE_LEFT = (PREVIEW_TITLE_WIDTH - SCENE_WIDTH) / 2;  // its middle
  std::vector<unsigned char> rgb(static_cast<std::size_t>(PREVIEW_WIDTH) * PREVIEW_HEIGHT * 3);
  for (int y = 0; y < PREVIEW_HEIGHT; ++y) {
    unsigned char* row = rgb.data() + static_cast<std::size_t>(y) * PREVIEW_WIDTH * 3;
    for (int x = 0; x < PREVIEW_WIDTH; ++x) {
      // Here SCENE_WIDTH is 360 and SCENE_LEFT 240, so x = 840 reads scene column 240 and x = 1199
      // reads column 599.
      const uint32_t p = x < PREVIEW_TITLE_WIDTH
                             ? title[static_cast<std::size_t>(y) * PREVIEW_TITLE_WIDTH + x]
                             : scene[static_cast<std::size_t>(y) * PREVIEW_TITLE_WIDTH +
                                     (x - PREVIEW_TITLE_WIDTH + SCENE_LEFT)];
      // A pixel is 0xAARRGGBB; the casts keep the low byte after each shift, and alpha is dropped.
      row[x * 3] = static_cast<unsigned char>(p >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(p);
    }
  }
  return encodeJpegWithin(rgb.data(), PREVIEW_WIDTH, PREVIEW_HEIGHT, PREVIEW_MAX_BYTES);
}

}  // namespace xmas::host
