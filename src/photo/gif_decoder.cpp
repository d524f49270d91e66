// GIF through giflib, record by record up to the first image: an animation's later frames are
// never read, so their number and size cost nothing.

#include <gif_lib.h>

#include <algorithm>
#include <array>

#include "photo/decoders.h"

namespace xmas {

namespace {

// The whole file in memory and giflib's place in it. `at` never passes the end, so the subtraction
// in readFromMemory cannot wrap.
struct Source {
  std::string_view bytes;
  size_t at = 0;
};

// giflib's input callback. At the end of the bytes it hands over fewer than wanted, even none, and
// giflib takes the short count as a read error, which is how a file that ends early comes to be
// refused.
int readFromMemory(GifFileType* gif, GifByteType* to, int wanted) {
  auto* source = static_cast<Source*>(gif->UserData);
  const size_t count =
      std::min(static_cast<size_t>(std::max(wanted, 0)), source->bytes.size() - source->at);
  std::copy_n(source->bytes.data() + source->at, count, to);
  source->at += count;
  return static_cast<int>(count);
}

// Closes the giflib handle on each way out, the throws included; a handle that never opened is
// left alone.
struct GifFile {
  GifFileType* gif = nullptr;
  ~GifFile() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// giflib has no text for codes it does not know and gives null for them, hence the fallback.
[[noreturn]] void damaged(int code) {
  const char* why = GifErrorString(code);
  throw PhotoError(std::string("damaged GIF (") + (why ? why : "unreadable") + ")");
}

}  // namespace

DecodedPhoto decodeGif(std::string_view bytes) {
  Source source{bytes};
  // Declared after `source`, so it is closed first, while the bytes giflib reads through are still
  // there.
  GifFile file;
  int error = 0;
  file.gif = DGifOpen(&source, readFromMemory, &error);
  if (!file.gif) damaged(error);
  GifFileType* gif = file.gif;
  const int64_t width = gif->SWidth;
  const int64_t height = gif->SHeight;
  if (width <= 0 || height <= 0) throw PhotoError("damaged GIF (no size)");
  // Multiplied in 64 bits and checked before the pixels are allocated: 10000 x 5000 is just
  // allowed, 10001 x 5000 is not.
  if (width * height > MOST_PHOTO_PIXELS) refuseSize(width, height, MOST_PHOTO_PIXELS);

  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) damaged(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) throw PhotoError("damaged GIF (no image in it)");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) damaged(gif->Error);
      while (block) {
        if (code == GRAPHICS_EXT_FUNC_CODE) {
          GraphicsControlBlock control{};
          // The block's first byte is its length and the data follows. A later control block
          // before the image replaces an earlier one.
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        }
        // An extension is read to its last block, where `block` becomes null; only then does the
        // next record begin.
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) damaged(gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) damaged(gif->Error);
    break;
  }

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map) throw PhotoError("damaged GIF (no colour table)");
  // These bounds keep the row writes below inside the image.
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
      int64_t{frame.Left} + frame.Width > width || int64_t{frame.Top} + frame.Height > height)
    throw PhotoError("damaged GIF (the image lies outside its screen)");
  // Indices the table does not have, and the transparent one, are black, as is the screen
  // around the first image.
  std::array<std::array<uint8_t, 3>, 256> colours{};
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    colours[size_t(i)] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
  // NO_TRANSPARENT_COLOR is -1, so without a transparent index no entry is blacked out.
  if (transparent >= 0 && transparent < 256) colours[size_t(transparent)] = {0, 0, 0};

  DecodedPhoto out;
  out.storedWidth = static_cast<int>(width);
  out.storedHeight = static_cast<int>(height);
  out.image.width = out.storedWidth;
  out.image.height = out.storedHeight;
  out.image.rgb.assign(size_t(width) * size_t(height) * 3, 0);
  std::vector<GifPixelType> line(size_t(frame.Width));
  // An interlaced image's rows come in four passes.
  std::vector<int> rows;
  if (frame.Interlace) {
    // For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9.
    constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < frame.Height; y += step[pass]) rows.push_back(y);
  } else {
    for (int y = 0; y < frame.Height; ++y) rows.push_back(y);
  }
  for (const int y : rows) {
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) damaged(gif->Error);
    // On a screen 100 wide, row 2 of a frame at left 10, top 5 starts at byte (7 * 100 + 10) * 3 =
    // 2130.
    uint8_t* to = &out.image.rgb[(size_t(frame.Top + y) * size_t(width) + size_t(frame.Left)) * 3];
    for (const GifPixelType index : line) {
      const auto& c = colours[index];
      *to++ = c[0];
      *to++ = c[1];
      *to++ = c[2];
    }
  }
  return out;
}

}  // namespace xmas
