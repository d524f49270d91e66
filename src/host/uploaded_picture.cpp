/*
 * Draws an uploaded picture onto a scratch surface and, if that succeeds, encodes the drawn page
 * anew; a CardError becomes a report with its position.
 */
#include "host/uploaded_picture.h"

#include <memory>

#include "display/surface.h"
#include "picture/index_page.h"
#include "picture/picture_loader.h"
#include "picture/picture_record.h"
#include "picture/picture_writer.h"

namespace xmas::host {

namespace {

// Details follow the message in brackets, as in "message (first) (second)".
std::string describe(const CardError& e) {
  std::string text(e.message());
  for (const std::string& detail : e.details()) text += " (" + detail + ")";
  return text;
}

}  // namespace

PictureVerdict readUploadedPicture(std::string_view bytes) {
  PictureVerdict verdict;
  auto surface = std::make_unique<Surface>();
  setCardScreen(*surface, 1, 0);  // as the card loads it: onto the hidden page
  MemoryInput source{std::string(bytes)};
  PictureRecordReader records(source);
  try {
    drawPicture(*surface, records);
  } catch (const CardError& e) {
    // A file that ends early is reported by its last line and the number of records, any other
    // error by the record and line it arose in. `loaded` is still false and `stored` empty here.
    verdict.report = e.code() == ErrorCode::InputPastEndOfFile
                         ? "the file ends at line " + std::to_string(records.lastLine()) +
                               " after " + std::to_string(records.recordNumber()) +
                               (records.recordNumber() == 1 ? " record: " : " records: ") +
                               describe(e)
                         : "record " + std::to_string(records.recordNumber()) + " (line " +
                               std::to_string(records.lineNumber()) + "): " + describe(e);
    return verdict;
  }
  verdict.loaded = true;
  verdict.stored = encodePictureFile(readActivePage(*surface));
  return verdict;
}

}  // namespace xmas::host
