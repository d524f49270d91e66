#pragma once
// A card's id and its delete key: random base64url words, checked by their form before any
// lookup; only the key's SHA-256 is kept, and compared in constant time.

#include <string>
#include <string_view>

namespace xmas::host {

constexpr std::size_t CARD_ID_LENGTH = 16;     // 96 random bits
constexpr std::size_t DELETE_KEY_LENGTH = 22;  // 128 random bits

std::string newCardId();
std::string newDeleteKey();
bool looksLikeCardId(std::string_view text);
bool looksLikeDeleteKey(std::string_view text);

// The 32 bytes of SHA-256.
std::string sha256(std::string_view bytes);
// Whether two digests are equal, in a time that does not depend on where they differ.
bool sameDigest(std::string_view a, std::string_view b);

// RFC 4648's URL alphabet, without padding.
std::string base64Url(std::string_view bytes);
std::string base64(std::string_view bytes);

}  // namespace xmas::host
