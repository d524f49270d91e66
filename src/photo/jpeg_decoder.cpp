// JPEG through libjpeg-turbo, RGB and print's CMYK alike. Its errors come back through a jump out
// of the library, so the function that decodes keeps nothing that needs destroying on its stack
// frame across the jump: the state lives in a struct owned by the caller.

#include <cstddef>
#include <cstdio>
// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>
// jpeglib.h before jerror.h: the message codes need its types.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "photo/colour_profile.h"
#include "photo/decoders.h"

namespace xmas {

namespace {

// The library's own memory for one decode (the coefficients of a progressive JPEG are kept
// whole): more than that is refused rather than swapped to a backing store it does not have.
constexpr long MOST_LIBRARY_MEMORY = 160L * 1024 * 1024;
// A progressive JPEG may be split into any number of scans, each a pass over the whole
// picture; cameras write about ten.
constexpr int MOST_SCANS = 200;

struct JpegState {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  bool damaged = true;  // false: a JPEG the tool does not take, said in message
  bool created = false;
  std::unique_ptr<CmykToSrgb> inks;  // a CMYK JPEG's colours, a row of them at a time
  std::vector<uint8_t> inkRow;
};

JpegState* stateOf(j_common_ptr info) {
  return static_cast<JpegState*>(info->client_data);
}

[[noreturn]] void onError(j_common_ptr info) {
  JpegState* state = stateOf(info);
  if (info->err->msg_code == JERR_OUT_OF_MEMORY) {
    // Within MOST_LIBRARY_MEMORY: a progressive JPEG keeps all its coefficients at once.
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    std::snprintf(state->message, sizeof state->message,
                  "a %ux%u progressive JPEG, larger than the tool decodes in its memory",
                  d->image_width, d->image_height);
    state->damaged = false;
  } else {
    info->err->format_message(info, state->message);
  }
  std::longjmp(state->jump, 1);
}

// Warnings that say the data is damaged end the decode like errors; those that cameras cause
// with harmless extra bytes, an unknown JFIF revision or a colour transform code, do not. A bad
// ICC marker only loses the profile.
void onMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
      return;
    default:
      onError(info);
  }
}

void onProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > MOST_SCANS) {
    JpegState* state = stateOf(info);
    std::snprintf(state->message, sizeof state->message,
                  "a progressive JPEG in more than %d scans, more than the tool takes", MOST_SCANS);
    state->damaged = false;
    std::longjmp(state->jump, 1);
  }
}

// The scale (1, 2, 4 or 8) that keeps the 4:3 crop of the upright picture at least
// LEAST_CROP_WIDTH wide.
int reducedScale(int64_t width, int64_t height, bool turned) {
  if (turned) std::swap(width, height);
  const int64_t cropWidth = std::min(width, height * 4 / 3);
  int scale = 1;
  while (scale < 8 && cropWidth / (scale * 2) >= LEAST_CROP_WIDTH) scale *= 2;
  return scale;
}

// Returns false with state.message set when the library refused the file.
bool decode(JpegState& state, std::string_view bytes, DecodedPhoto& out) {
  state.info.err = jpeg_std_error(&state.errors);
  state.info.client_data = &state;  // kept by jpeg_create_decompress, and set again after it
  state.errors.error_exit = onError;
  state.errors.emit_message = onMessage;
  if (setjmp(state.jump)) return false;
  jpeg_create_decompress(&state.info);
  state.info.client_data = &state;
  state.created = true;
  state.info.mem->max_memory_to_use = MOST_LIBRARY_MEMORY;
  state.progress.progress_monitor = onProgress;
  state.info.progress = &state.progress;
  jpeg_mem_src(&state.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&state.info, JPEG_APP0 + 1, 0xFFFF);  // EXIF
  jpeg_save_markers(&state.info, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
  jpeg_read_header(&state.info, TRUE);
  out.storedWidth = static_cast<int>(state.info.image_width);
  out.storedHeight = static_cast<int>(state.info.image_height);
  for (jpeg_saved_marker_ptr m = state.info.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 ||
        std::memcmp(m->data, "Exif\0\0", 6) != 0)
      continue;
    out.orientation = exifOrientation({reinterpret_cast<const char*>(m->data), m->data_length});
    break;
  }
  if (int64_t{out.storedWidth} * out.storedHeight > MOST_JPEG_PIXELS) return true;
  JOCTET* icc = nullptr;
  unsigned iccLength = 0;
  if (jpeg_read_icc_profile(&state.info, &icc, &iccLength) && icc) {
    out.iccProfile.assign(reinterpret_cast<const char*>(icc), iccLength);
    std::free(icc);
  }
  // Print's inks (YCCK is CMYK whose first three are coded as colours): the library gives
  // them as CMYK, turned to sRGB here row by row.
  const bool cmyk =
      state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK;
  state.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  state.info.dct_method = JDCT_ISLOW;
  out.scaleDenominator = reducedScale(out.storedWidth, out.storedHeight, out.orientation >= 5);
  state.info.scale_num = 1;
  state.info.scale_denom = static_cast<unsigned>(out.scaleDenominator);
  // The picture as decoded, which is what the tool holds: a photo as wide as its own 4:3 crop
  // is not reduced, however tall it is.
  jpeg_calc_output_dimensions(&state.info);
  if (int64_t{state.info.output_width} * state.info.output_height > MOST_PHOTO_PIXELS) {
    out.image.width = static_cast<int>(state.info.output_width);
    out.image.height = static_cast<int>(state.info.output_height);
    return true;
  }
  jpeg_start_decompress(&state.info);
  const int width = static_cast<int>(state.info.output_width);
  const int height = static_cast<int>(state.info.output_height);
  out.image.width = width;
  out.image.height = height;
  out.image.rgb.assign(size_t(width) * size_t(height) * 3, 0);
  if (cmyk) {
    // Adobe's applications, which write the APP14 marker, store the inks inverted.
    state.inks = std::make_unique<CmykToSrgb>(out.iccProfile, state.info.saw_Adobe_marker != 0);
    state.inkRow.resize(size_t(width) * 4);
  }
  while (state.info.output_scanline < state.info.output_height) {
    uint8_t* rgb = &out.image.rgb[size_t(state.info.output_scanline) * size_t(width) * 3];
    JSAMPROW row = cmyk ? state.inkRow.data() : rgb;
    if (jpeg_read_scanlines(&state.info, &row, 1) == 1 && cmyk)
      state.inks->convert(row, rgb, width);
  }
  jpeg_finish_decompress(&state.info);
  if (cmyk) {
    // The profile was the inks': the picture is sRGB now.
    out.iccProfile.clear();
    out.coloursConverted = true;
  }
  return true;
}

}  // namespace

DecodedPhoto decodeJpeg(std::string_view bytes) {
  DecodedPhoto out;
  JpegState state;
  const bool decoded = decode(state, bytes, out);
  if (state.created) jpeg_destroy_decompress(&state.info);
  if (!decoded && !state.damaged) throw PhotoError(state.message);
  if (!decoded) throw PhotoError(std::string("damaged JPEG (") + state.message + ")");
  if (int64_t{out.storedWidth} * out.storedHeight > MOST_JPEG_PIXELS)
    refuseSize(out.storedWidth, out.storedHeight, MOST_JPEG_PIXELS);
  if (int64_t{out.image.width} * out.image.height > MOST_PHOTO_PIXELS) {
    if (out.scaleDenominator == 1) refuseSize(out.storedWidth, out.storedHeight, MOST_PHOTO_PIXELS);
    throw PhotoError(std::to_string(out.storedWidth) + "x" + std::to_string(out.storedHeight) +
                     " pixels, " + std::to_string(out.image.width) + "x" +
                     std::to_string(out.image.height) + " at 1/" +
                     std::to_string(out.scaleDenominator) + " scale, more than the " +
                     std::to_string(MOST_PHOTO_PIXELS / 1'000'000) + " million the tool takes");
  }
  return out;
}

}  // namespace xmas
