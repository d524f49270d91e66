/*
 * Works out, without decoding a pixel, how much decoding the primary image of a HEIC or AVIF
 * takes. readFile turns the file's boxes into a table of items (type, data, properties) and the
 * references between them; Costing then walks from the primary item down through grids, overlays,
 * identities and alpha planes, adding up pixels. The size of a coded picture comes from its own
 * HEVC or AV1 parameter sets, while the size the container declares serves only to check a grid's
 * tiles. The parsed table holds views into the caller's bytes, so these must outlive the walk.
 * What is malformed is refused with PhotoError.
 */
#include "photo/heif_boxes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "photo/decoders.h"

namespace xmas {

namespace {

[[noreturn]] void damaged(const std::string& why) {
  throw PhotoError("damaged HEIF image (" + why + ")");
}

// Packs a box or item type as it reads from the file in big-endian order: "meta" is 0x6D657461.
// The array of five holds four letters and the closing zero, so a literal of another length does
// not compile.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// Big-endian numbers from a span of bytes, each read refused past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // Comparing with what is left, rather than adding `size` to `at_`, cannot overflow, since `at_`
  // never passes the end. The bytes 01 02 give 258, and a size of 0 gives 0 without moving, which
  // the optional fields of the location box rely on.
  uint64_t number(size_t size) {
    if (size > bytes_.size() - at_) damaged("a box ends early");
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | uint8_t(bytes_[at_ + i]);
    at_ += size;
    return value;
  }
  uint32_t u8() { return uint32_t(number(1)); }
  uint32_t u16() { return uint32_t(number(2)); }
  uint32_t u32() { return uint32_t(number(4)); }
  // Gives a view, not a copy: it is good only as long as the bytes under the Reader.
  std::string_view take(size_t size) {
    if (size > bytes_.size() - at_) damaged("a box ends early");
    const std::string_view part = bytes_.substr(at_, size);
    at_ += size;
    return part;
  }
  std::string_view rest() const { return bytes_.substr(at_); }
  size_t left() const { return bytes_.size() - at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

struct Box {
  uint32_t type = 0;
  std::string_view body;
};

// Splits a run of bytes into its boxes, one level deep; a caller opens nested boxes by calling it
// again on a body. Bytes left over that cannot hold a header are refused.
std::vector<Box> boxesIn(std::string_view bytes) {
  std::vector<Box> boxes;
  Reader r(bytes);
  while (r.left() > 0) {
    if (r.left() < 8) damaged("a box ends early");
    uint64_t size = r.u32();
    const uint32_t type = r.u32();
    uint64_t header = 8;
    // The size counts the header too. A 32-bit size of 1 means that a 64-bit size follows the
    // type, so the header is 16 bytes, not 8.
    if (size == 1) size = r.number(8), header = 16;
    // A size of 0 means the box runs to the end of its surroundings.
    if (size == 0) size = r.left() + header;
    // The first test keeps the subtraction from wrapping. A size of 24 with an 8-byte header
    // leaves a body of 16, which must still be there.
    if (size < header || size - header > r.left()) damaged("a box is larger than the file");
    boxes.push_back({type, r.take(size_t(size - header))});
  }
  return boxes;
}

// Returns the Box by value, so the list searched may be a temporary; only the bytes its body
// points into must live on.
std::optional<Box> first(const std::vector<Box>& boxes, uint32_t type) {
  for (const Box& b : boxes)
    if (b.type == type) return b;
  return std::nullopt;
}

// Filled piecemeal by the item info, property and location boxes, whichever comes first, each
// making the entry if it is not there yet. A type of 0 means that no item info named it.
struct Item {
  uint32_t type = 0;
  std::vector<std::string_view> data;  // its extents, in order
  std::vector<uint32_t> properties;    // indices into the property list, from 1
};

// One item pointing to others: a derived image to its inputs ("dimg"), or an auxiliary picture to
// the images it belongs to ("auxl").
struct Reference {
  uint32_t type = 0;
  uint32_t from = 0;
  std::vector<uint32_t> to;
};

struct File {
  std::string_view bytes;
  uint32_t primary = 0;
  std::map<uint32_t, Item> items;
  std::vector<Reference> references;
  std::vector<Box> properties;
};

// Gives the items their types. An entry's id is 16 bits in version 2 and 32 bits in later ones.
void readItemInfo(File& file, std::string_view body) {
  Reader r(body);
  const uint32_t version = r.u8();
  r.take(3);
  r.number(version == 0 ? 2 : 4);  // the count, which the boxes that follow say again
  for (const Box& infe : boxesIn(r.rest())) {
    if (infe.type != fourcc("infe")) continue;
    Reader e(infe.body);
    const uint32_t v = e.u8();
    e.take(3);
    if (v < 2) continue;  // no item type: not an image to libheif either
    const uint32_t id = uint32_t(e.number(v == 2 ? 2 : 4));
    e.u16();  // protection
    file.items[id].type = e.u32();
  }
}

// Here the box's own type is the kind of reference. The version of the enclosing box sets the
// width of the ids on both sides, so it is read once for them all.
void readReferences(File& file, std::string_view body) {
  Reader r(body);
  const uint32_t version = r.u8();
  r.take(3);
  const size_t idSize = version == 0 ? 2 : 4;
  for (const Box& b : boxesIn(r.rest())) {
    Reader e(b.body);
    Reference ref;
    ref.type = b.type;
    ref.from = uint32_t(e.number(idSize));
    const uint32_t count = e.u16();
    for (uint32_t i = 0; i < count; ++i) ref.to.push_back(uint32_t(e.number(idSize)));
    file.references.push_back(std::move(ref));
  }
}

// Properties are stored once in a shared list ("ipco"), and "ipma" ties items to them by index.
// The list is only indexed later, in Costing::property, which also refuses an index past its end.
void readProperties(File& file, std::string_view body) {
  const std::vector<Box> boxes = boxesIn(body);
  if (const auto ipco = first(boxes, fourcc("ipco"))) file.properties = boxesIn(ipco->body);
  for (const Box& ipma : boxes) {
    if (ipma.type != fourcc("ipma")) continue;
    Reader r(ipma.body);
    const uint32_t version = r.u8();
    const uint32_t flags = uint32_t(r.number(3));
    const uint32_t entries = r.u32();
    for (uint32_t i = 0; i < entries; ++i) {
      const uint32_t id = uint32_t(r.number(version < 1 ? 2 : 4));
      const uint32_t count = r.u8();
      for (uint32_t j = 0; j < count; ++j) {
        // The top bit only marks the property as essential and is masked off, leaving a 15-bit or
        // 7-bit index. 0 stands for no property and is not kept, so `index - 1` is valid later.
        const uint32_t index = (flags & 1) ? r.u16() & 0x7FFF : r.u8() & 0x7F;
        std::vector<uint32_t>& properties = file.items[id].properties;
        // A picture has a handful; the format allows 255 in each of its entries.
        if (properties.size() >= 1024) damaged("an item with more properties than a photo has");
        if (index != 0) properties.push_back(index);
      }
    }
  }
}

// Finds the bytes of each item, as views into the file or, for construction method 1, into the
// "idat" box.
void readLocations(File& file, std::string_view body, std::string_view idat) {
  Reader r(body);
  const uint32_t version = r.u8();
  r.take(3);
  if (version > 2) damaged("an item location box of an unknown version");
  const uint32_t sizes = r.u16();
  // Each field's width in bytes is packed in four bits: 0x4400 means offsets and lengths of 4
  // bytes, and no base, whose value then reads as 0.
  const size_t offsetSize = sizes >> 12, lengthSize = sizes >> 8 & 15, baseSize = sizes >> 4 & 15;
  const size_t indexSize = version >= 1 ? sizes & 15 : 0;
  const uint64_t count = version < 2 ? r.u16() : r.u32();
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t id = uint32_t(version < 2 ? r.u16() : r.u32());
    const uint32_t method = version >= 1 ? r.u16() & 15 : 0;
    const uint32_t reference = r.u16();
    const uint64_t base = r.number(baseSize);
    const uint32_t extents = r.u16();
    Item& item = file.items[id];
    for (uint32_t e = 0; e < extents; ++e) {
      // The extent's index is of no use here, but must be read past to reach the offset.
      r.number(indexSize);
      const uint64_t offset = r.number(offsetSize);
      const uint64_t length = r.number(lengthSize);
      const std::string_view source = method == 1 ? idat : file.bytes;
      if (reference != 0 || method > 1) damaged("an item's data is in another file");
      const uint64_t start = base + offset;
      // A sum smaller than `base` has wrapped round 64 bits and would otherwise look like a valid
      // start.
      if (start < base || start > source.size()) damaged("an item's data lies outside the file");
      // A length of 0, whether written or because the field has no width, means all the rest of
      // the source.
      const uint64_t size = length == 0 ? source.size() - start : length;
      if (size > source.size() - start) damaged("an item's data lies outside the file");
      item.data.push_back(source.substr(size_t(start), size_t(size)));
    }
  }
}

// Builds the table in one pass over the "meta" box's children. The primary item's id and "idat"
// are looked up beforehand, because a location box may stand before the data it points into.
File readFile(std::string_view bytes) {
  File file;
  file.bytes = bytes;
  const auto meta = first(boxesIn(bytes), fourcc("meta"));
  if (!meta || meta->body.size() < 4) damaged("no meta box");
  // "meta" begins with four bytes of version and flags, before its child boxes.
  const std::vector<Box> boxes = boxesIn(meta->body.substr(4));
  const auto pitm = first(boxes, fourcc("pitm"));
  if (!pitm) damaged("no primary item");
  {
    Reader r(pitm->body);
    const uint32_t version = r.u8();
    r.take(3);
    file.primary = uint32_t(r.number(version == 0 ? 2 : 4));
  }
  const auto idat = first(boxes, fourcc("idat"));
  for (const Box& b : boxes) {
    if (b.type == fourcc("iinf")) readItemInfo(file, b.body);
    if (b.type == fourcc("iref")) readReferences(file, b.body);
    if (b.type == fourcc("iprp")) readProperties(file, b.body);
    if (b.type == fourcc("iloc")) readLocations(file, b.body, idat ? idat->body : "");
  }
  return file;
}

// Extents may cut a unit or a header anywhere, so the data is copied together before it is parsed.
std::string joined(const Item& item) {
  std::string all;
  for (const std::string_view part : item.data) all.append(part);
  return all;
}

// ---- the size a coded picture's own parameters give ------------------------------------------

class BitReader {
 public:
  explicit BitReader(std::string rbsp) : bytes_(std::move(rbsp)) {}
  // Takes up to 32 bits, the highest first. Running out is refused, not read as zeros, so a
  // cut-off parameter set gives no made-up size.
  uint32_t bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= bytes_.size() * 8) damaged("a parameter set ends early");
      value = value << 1 | ((uint8_t(bytes_[at_ / 8]) >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return value;
  }
  // Goes bit by bit through bits(), so what is skipped must be there as well.
  void skip(int count) {
    for (int i = 0; i < count; ++i) bits(1);
  }
  // Exp-Golomb, as HEVC codes its sizes.
  uint64_t golomb() {
    int zeros = 0;
    while (bits(1) == 0)
      if (++zeros > 32) damaged("a parameter set's number is too long");
    return (uint64_t{1} << zeros) - 1 + (zeros ? bits(zeros) : 0);
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

struct Size {
  int64_t width = 0;
  int64_t height = 0;
  int64_t pixels() const { return width * height; }
};

// An HEVC sequence parameter set's picture size, its conformance window cropped off.
Size hevcPictureSize(std::string_view nal) {
  std::string rbsp;  // without the bytes that keep start codes out of the data
  for (size_t i = 2; i < nal.size(); ++i) {
    // In 00 00 03 the 03 was only put in by the encoder and is dropped. The two header bytes are
    // skipped from the start, and `i >= 4` keeps them from counting as the two zeros.
    if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
    rbsp += nal[i];
  }
  BitReader b(std::move(rbsp));
  b.skip(4);
  const uint32_t subLayers = b.bits(3);
  b.skip(1);
  b.skip(96);  // the general profile, tier and level
  std::vector<std::pair<bool, bool>> present;
  for (uint32_t i = 0; i < subLayers; ++i) {
    const bool profile = b.bits(1) != 0;
    present.push_back({profile, b.bits(1) != 0});
  }
  // The flag pairs are padded to eight whenever there are any: one sub-layer has 2 bits of flags
  // and 14 of padding, 16 in all.
  if (subLayers > 0) b.skip(2 * int(8 - subLayers));
  // The flags of all the sub-layers come before the first one's data, hence the two loops.
  for (const auto& [profile, level] : present) b.skip((profile ? 88 : 0) + (level ? 8 : 0));
  b.golomb();  // its id
  const uint64_t chroma = b.golomb();
  if (chroma == 3) b.skip(1);
  const uint64_t width = b.golomb(), height = b.golomb();
  if (width == 0 || height == 0 || width > 1 << 20 || height > 1 << 20)
    damaged("a picture size out of range");
  Size size{int64_t(width), int64_t(height)};
  if (b.bits(1)) {
    // The window's offsets count chroma samples, which cover two pixels across in 4:2:0 and 4:2:2,
    // and two down in 4:2:0. A 4:2:0 picture coded 1088 high with a bottom offset of 4 comes out
    // 1088 - 2 * 4 = 1080.
    const int64_t sx = chroma == 1 || chroma == 2 ? 2 : 1, sy = chroma == 1 ? 2 : 1;
    const int64_t left = int64_t(b.golomb()), right = int64_t(b.golomb());
    const int64_t top = int64_t(b.golomb()), bottom = int64_t(b.golomb());
    size.width -= sx * (left + right);
    size.height -= sy * (top + bottom);
    if (size.width <= 0 || size.height <= 0) damaged("a picture cropped to nothing");
  }
  return size;
}

// The largest of the HEVC pictures the parameter sets in `units` allow: NAL units each after
// a big-endian length of lengthSize bytes.
void hevcSizes(std::string_view units, size_t lengthSize, Size& largest, int& found) {
  Reader r(units);
  while (r.left() > 0) {
    const size_t length = size_t(r.number(lengthSize));
    const std::string_view nal = r.take(length);
    // The type is the six bits after the first one: a first byte of 0x42 gives 33, a sequence
    // parameter set.
    if (nal.size() >= 2 && (uint8_t(nal[0]) >> 1 & 0x3F) == 33) {
      const Size s = hevcPictureSize(nal);
      if (s.pixels() > largest.pixels()) largest = s;
      ++found;
    }
  }
}

// Looks at the sets in the configuration box and at those within the picture's data, and keeps the
// largest, so a small size in one place does not hide a larger one in the other.
Size hevcCodedSize(const Item& item, const Box& hvcC) {
  Size largest;
  int found = 0;
  Reader r(hvcC.body);
  r.take(22);  // the profile and the length size, which libheif does not use for the data
  const uint32_t arrays = r.u8();
  for (uint32_t a = 0; a < arrays; ++a) {
    r.u8();
    const uint32_t count = r.u16();
    for (uint32_t n = 0; n < count; ++n) {
      const std::string_view nal = r.take(r.u16());
      if (nal.size() >= 2 && (uint8_t(nal[0]) >> 1 & 0x3F) == 33) {
        const Size s = hevcPictureSize(nal);
        if (s.pixels() > largest.pixels()) largest = s;
        ++found;
      }
    }
  }
  // libheif hands the item's own NAL units on after these, each after four length bytes.
  const std::string data = joined(item);
  hevcSizes(data, 4, largest, found);
  if (found == 0) damaged("no sequence parameter set");
  return largest;
}

// The most an AV1 sequence header lets a frame be.
Size av1SequenceSize(std::string_view obu) {
  BitReader b{std::string(obu)};
  b.skip(3);  // profile
  b.skip(1);  // still picture
  const bool reduced = b.bits(1) != 0;
  if (reduced) {
    b.skip(5);
  } else {
    const bool timing = b.bits(1) != 0;
    bool decoderModel = false;
    int delayLength = 0;
    if (timing) {
      b.skip(64);
      if (b.bits(1)) {  // equal picture interval, in the unsigned variable-length code
        int zeros = 0;
        while (b.bits(1) == 0)
          if (++zeros > 32) damaged("a sequence header's number is too long");
        b.skip(zeros);
      }
      decoderModel = b.bits(1) != 0;
      if (decoderModel) {
        delayLength = int(b.bits(5)) + 1;
        b.skip(32 + 5 + 5);
      }
    }
    const bool displayDelay = b.bits(1) != 0;
    const uint32_t points = b.bits(5) + 1;
    for (uint32_t i = 0; i < points; ++i) {
      // Each operating point has 12 bits for its layers and 5 for its level; a level above 7 is
      // followed by a tier bit.
      b.skip(12);
      if (b.bits(5) > 7) b.skip(1);
      // Two delays of `delayLength` bits each and one flag.
      if (decoderModel && b.bits(1)) b.skip(2 * delayLength + 1);
      if (displayDelay && b.bits(1)) b.skip(4);
    }
  }
  const int widthBits = int(b.bits(4)) + 1, heightBits = int(b.bits(4)) + 1;
  // The header gives each size less one, in as many bits as it has just named: 1919 means 1920.
  // Braces are evaluated left to right, so the width is read before the height, as they are
  // stored.
  return {int64_t(b.bits(widthBits)) + 1, int64_t(b.bits(heightBits)) + 1};
}

// Walks the AV1 units and measures the sequence headers, type 1. A header byte of 0x0A is such a
// unit, with a size field and no extension byte.
void av1Sizes(std::string_view obus, Size& largest, int& found) {
  Reader r(obus);
  while (r.left() > 0) {
    const uint32_t header = r.u8();
    const uint32_t type = header >> 3 & 15;
    if (header & 4) r.u8();  // the extension
    // A unit without a size field runs to the end of the data.
    size_t size = r.left();
    if (header & 2) {
      uint64_t value = 0;
      for (int i = 0;; ++i) {
        if (i == 8) damaged("an AV1 unit's size is too long");
        const uint32_t byte = r.u8();
        // Seven bits a byte, the lowest first, and the top bit says that another follows: 96 01 is
        // 22 + 128 = 150. A ninth byte is refused.
        value |= uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) break;
      }
      // A size past the end is cut to one more than is left, so that it fits size_t and take()
      // still refuses it.
      size = size_t(std::min<uint64_t>(value, r.left() + 1));
    }
    const std::string_view body = r.take(size);
    if (type == 1) {
      const Size s = av1SequenceSize(body);
      if (s.pixels() > largest.pixels()) largest = s;
      ++found;
    }
  }
}

Size av1CodedSize(const Item& item, const std::optional<Box>& av1C) {
  Size largest;
  int found = 0;
  // The configuration box has four bytes of settings, then units of the same form as the data. It
  // may be missing, as the item can carry the sequence header itself.
  if (av1C && av1C->body.size() > 4) av1Sizes(av1C->body.substr(4), largest, found);
  av1Sizes(joined(item), largest, found);
  if (found == 0) damaged("no AV1 sequence header");
  return largest;
}

// ---- what the primary image costs --------------------------------------------------------------

// Derived images within derived images: a photo has at most a grid of coded tiles, perhaps
// under an identity or an overlay.
constexpr int MOST_DEPTH = 4;
// Grids of 256 x 256 tiles are the most the format describes; beyond them the count alone is
// enough to refuse, before any deeper look.
constexpr int64_t MOST_PICTURES = 256 * 256;

// An auxiliary picture's type as HEVC and AV1 files name an alpha plane.
bool isAlpha(std::string_view type) {
  return type == "urn:mpeg:hevc:2015:auxid:1" || type == "urn:mpeg:avc:2015:auxid:1" ||
         type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
}

// Walks the tree of pictures under the primary item once and adds up the cost. An instance is for
// a single total() call, since the sums, visits and data budget are not reset.
class Costing {
 public:
  Costing(const File& file, int64_t mostPixels) : file_(file), mostPixels_(mostPixels) {
    // Each image's inputs and alpha planes, looked up once per picture however many
    // references the file has.
    for (const Reference& r : file_.references) {
      if (r.type == fourcc("dimg")) {
        std::vector<uint32_t>& to = inputs_[r.from];
        to.insert(to.end(), r.to.begin(), r.to.end());
      }
      if (r.type == fourcc("auxl"))
        for (const uint32_t to : r.to) alphas_[to].push_back(r.from);
    }
  }

  HeifCost total() {
    // Items known only from a property or location entry have no type and are not counted.
    cost_.items = int64_t(std::count_if(file_.items.begin(), file_.items.end(),
                                        [](const auto& i) { return i.second.type != 0; }));
    const Size primary = picture(file_.primary, 0);
    // A rotation, a mirroring or a crop is made on a copy.
    for (const uint32_t transform : {fourcc("irot"), fourcc("imir"), fourcc("clap")})
      if (property(file_.primary, transform)) {
        add(primary);
        break;
      }
    return cost_;
  }

 private:
  const Item& item(uint32_t id) const {
    const auto found = file_.items.find(id);
    if (found == file_.items.end()) damaged("a reference to an item that is not there");
    return found->second;
  }

  // The first property of the type in the item's own order, or nothing. An id without an item is
  // refused by item().
  std::optional<Box> property(uint32_t id, uint32_t type) const {
    for (const uint32_t index : item(id).properties) {
      if (index > file_.properties.size()) damaged("a property that is not there");
      if (file_.properties[index - 1].type == type) return file_.properties[index - 1];
    }
    return std::nullopt;
  }

  std::vector<uint32_t> inputs(uint32_t id) const {
    const auto found = inputs_.find(id);
    return found == inputs_.end() ? std::vector<uint32_t>{} : found->second;
  }

  void add(Size s) {
    if (s.pixels() > mostPixels_) refuseSize(s.width, s.height, mostPixels_);
    cost_.pixels += s.pixels();
  }

  // The size the container states in "ispe", after four bytes of version and flags. Without one it
  // is 0 x 0, which covers no canvas, so a grid of such tiles is refused.
  Size declared(uint32_t id) const {
    const auto ispe = property(id, fourcc("ispe"));
    if (!ispe) return {};
    Reader r(ispe->body);
    r.u32();
    const int64_t width = r.u32(), height = r.u32();
    return {width, height};
  }

  // A derived image's canvas from its data: a grid's and an overlay's size fields are 16 bits,
  // or 32 when its flags say so.
  Size canvas(const std::string& data, size_t at) const {
    Reader r(data);
    r.u8();
    const size_t field = (r.u8() & 1) ? 4 : 2;
    r.take(at - 2);
    const int64_t width = int64_t(r.number(field)), height = int64_t(r.number(field));
    if (width == 0 || height == 0) damaged("a canvas of no size");
    return {width, height};
  }

  // The size its parameter sets give a coded picture, each item's data read once.
  Size coded(uint32_t id, const Item& it) {
    std::vector<std::pair<const char*, size_t>> extents;
    for (const std::string_view part : it.data) extents.emplace_back(part.data(), part.size());
    if (const auto known = coded_.find(extents); known != coded_.end()) return known->second;
    // Items may share their data, whole or in part; what is walked through stays within a few
    // times the file.
    for (const std::string_view part : it.data) {
      if (part.size() > dataBudget_) damaged("more coded data than the file holds");
      // Charged before the data is parsed, and only for extents not met before.
      dataBudget_ -= part.size();
    }
    Size size;
    if (it.type == fourcc("hvc1")) {
      const auto hvcC = property(id, fourcc("hvcC"));
      if (!hvcC) damaged("no HEVC configuration");
      size = hevcCodedSize(it, *hvcC);
    } else {
      size = av1CodedSize(it, property(id, fourcc("av1C")));
    }
    coded_[extents] = size;
    return size;
  }

  // Adds the cost of one picture and of all it is made from, and returns its size for the picture
  // above to check or count. Composed pictures add their canvas to the pixels; only coded ones
  // count as decodes as well.
  Size picture(uint32_t id, int depth) {
    if (depth > MOST_DEPTH) damaged("derived images nested too deeply");
    // `path_` holds just the pictures between the primary and this one, each taken out on return.
    // So an item may serve twice side by side, but never within itself.
    if (!path_.insert(id).second) damaged("an image made of itself");
    // Counts repeats too, so a few items that refer to each other many times over cannot make the
    // walk endless.
    if (++visits_ > MOST_PICTURES)
      throw PhotoError("more than " + std::to_string(MOST_PICTURES) +
                       " pictures in one, more than the tool takes");
    const Item& it = item(id);
    Size size;
    if (it.type == fourcc("hvc1") || it.type == fourcc("av01")) {
      size = coded(id, it);
      ++cost_.decodes;
      cost_.codedPixels += size.pixels();
      add(size);
    } else if (it.type == fourcc("grid")) {
      const std::string data = joined(it);
      if (data.size() < 8) damaged("a grid without its layout");
      // Stored less one, so there is at least one tile and `tiles.front()` below exists once the
      // count matches.
      const uint32_t rows = uint8_t(data[2]) + 1u, columns = uint8_t(data[3]) + 1u;
      size = canvas(data, 4);
      // The canvas is counted besides the tiles: 8064 x 6048 in 512-pixel tiles is 48.8 million
      // for the canvas and 50.3 million for its 16 x 12 tiles.
      add(size);
      const std::vector<uint32_t> tiles = inputs(id);
      if (tiles.size() != size_t(rows) * columns) damaged("a grid without all its tiles");
      // libheif lays the tiles out by the first one's declared size: what they do not cover
      // would never be written.
      const Size tile = declared(tiles.front());
      // Sixteen columns of 512 reach 8192, enough for a width of 8064; fifteen would reach only
      // 7680.
      if (tile.width * columns < size.width || tile.height * rows < size.height)
        damaged("a grid whose tiles do not cover it");
      for (const uint32_t t : tiles) {
        // The tile's real size, from its parameter sets if it is a coded one, is held against the
        // place that the first tile's declared size gives it.
        const Size coded = picture(t, depth + 1);
        if (coded.width < tile.width || coded.height < tile.height)
          damaged("a tile smaller than its place");
      }
    } else if (it.type == fourcc("iovl")) {
      const std::string data = joined(it);
      size = canvas(data, 10);
      add(size);
      for (const uint32_t layer : inputs(id)) picture(layer, depth + 1);
    } else if (it.type == fourcc("iden")) {
      const std::vector<uint32_t> from = inputs(id);
      if (from.empty()) damaged("an identity of nothing");
      size = picture(from.front(), depth + 1);
      // Counted again on top of its input, as a picture composed from it.
      add(size);
    } else {
      damaged("an image made of an item that is not one");
    }
    // An alpha plane, a picture of its own, is decoded with the image it belongs to.
    if (const auto found = alphas_.find(id); found != alphas_.end()) {
      for (const uint32_t from : found->second) {
        const auto auxC = property(from, fourcc("auxC"));
        // The type is the text after four bytes of version and flags, up to a zero byte. Auxiliary
        // pictures of other types add nothing.
        if (auxC && isAlpha(auxC->body.substr(4).substr(0, auxC->body.find('\0', 4) - 4)))
          picture(from, depth + 1);
      }
    }
    path_.erase(id);
    return size;
  }

  const File& file_;
  const int64_t mostPixels_;
  std::map<uint32_t, std::vector<uint32_t>> inputs_, alphas_;
  HeifCost cost_;
  std::set<uint32_t> path_;
  std::map<std::vector<std::pair<const char*, size_t>>, Size> coded_;
  int64_t visits_ = 0;
  // Twice the file and 1 MiB more: a 3 MiB file may have 7 MiB walked through. `file_` must stay
  // declared above this, as members are initialised in that order.
  size_t dataBudget_ = 2 * file_.bytes.size() + (1 << 20);
};

}  // namespace

HeifCost heifDecodeCost(std::string_view bytes, int64_t mostPixels) {
  const File file = readFile(bytes);
  // Costing keeps only a reference to `file`, which lives until the result has been copied out.
  return Costing(file, mostPixels).total();
}

}  // namespace xmas
