#pragma once
// A picture file sent to the host, read by the card's own loader within its limits and kept
// as the card's own writer writes what the loader read: never the bytes that were sent.

#include <string>
#include <string_view>

namespace xmas::host {

struct PictureVerdict {
  bool loaded = false;
  std::string stored;  // the picture file as the writer writes the page the loader drew
  std::string report;  // when it does not load: "record N (line L): message", as the tool says
};

PictureVerdict readUploadedPicture(std::string_view bytes);

}  // namespace xmas::host
