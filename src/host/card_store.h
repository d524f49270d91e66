#pragma once
// Where the host keeps its cards: every card whole in one transaction (its words, picture,
// preview and the digest of its delete key), so that a card is either all there or not at all,
// and one backup of the database holds everything.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/card_words.h"

namespace xmas::host {

struct StoredCard {
  std::string id;
  CardWords words;
  // The picture file as the card's writer wrote it, kept gzipped (a sixth of its size, and
  // what a browser takes as it is); none: the card's own picture.
  std::optional<std::string> picture;
  bool hasPicture = false;     // filled by every lookup, whatever part is asked for
  std::string preview;         // the link preview, a JPEG
  std::string keyDigest;       // SHA-256 of the delete key
  int64_t createdSeconds = 0;  // Unix time
};

enum class CardPart { Words, Picture, Preview, KeyDigest };

enum class Lookup { Found, Unknown, Deleted };

// The store has no room for the card (the configured limit, or the disk): nothing was written.
struct StoreFull : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The store cannot answer (its database is gone, a query failed).
struct StoreFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CardStore {
 public:
  virtual ~CardStore() = default;
  // Adds a whole card, committed when this returns; StoreFull when `storeLimitBytes` (the bytes
  // of cards kept) or the disk would be passed.
  virtual void add(const StoredCard& card, int64_t storeLimitBytes) = 0;
  // The card's words and creation time, and the one part asked for (Words: none beyond them).
  virtual Lookup find(std::string_view id, CardPart part, StoredCard& out) = 0;
  // Removes the card's every byte, leaving only that its id was used; false when no card has
  // that id.
  virtual bool remove(std::string_view id) = 0;
  // Removes cards made before `cutoffSeconds`; how many.
  virtual int removeOlderThan(int64_t cutoffSeconds) = 0;
  // Whether the store answers a query now.
  virtual bool answers() = 0;
  // The bytes of the cards kept.
  virtual int64_t storedBytes() = 0;
};

}  // namespace xmas::host
