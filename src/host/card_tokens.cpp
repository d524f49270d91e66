/*
 * Makes the random words that name a card and allow its deletion, and tests incoming ones by form
 * alone. Random bytes come from the kernel and pass through one base64 encoder that serves both
 * alphabets; the form checks mirror what that encoder produces for the two byte counts. Nothing
 * here keeps state between calls.
 */
#include "host/card_tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace xmas::host {

namespace {

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    // getrandom may hand over fewer bytes than asked or be interrupted by a signal, so the loop
    // asks for the rest until the string is full.
    const ssize_t n = getrandom(bytes.data() + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::string encode64(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  // Room for whole groups of four: 16 bytes reserve 24 characters, of which the unpadded form uses
  // 22.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(v >> shift) & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // One byte left over gives two characters and two give three, the unused low bits staying 0.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (left == 2) out += alphabet[(v >> 6) & 63];
    if (pad) out.append(left == 1 ? "==" : "=");
  }
  return out;
}

bool urlAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool allUrlAlphabet(std::string_view text) {
  for (const char c : text)
    if (!urlAlphabet(c)) return false;
  return true;
}

}  // namespace

std::string base64Url(std::string_view bytes) {
  return encode64(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

std::string base64(std::string_view bytes) {
  return encode64(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

std::string newCardId() {
  // Twelve bytes are four whole groups, so the 16 characters leave no spare bits.
  return base64Url(randomBytes(12));
}

std::string newDeleteKey() {
  return base64Url(randomBytes(16));
}

bool looksLikeCardId(std::string_view text) {
  return text.size() == CARD_ID_LENGTH && allUrlAlphabet(text);
}

bool looksLikeDeleteKey(std::string_view text) {
  // 128 bits fill 21 characters and two bits of the 22nd: its last four bits are 0.
  if (text.size() != DELETE_KEY_LENGTH || !allUrlAlphabet(text)) return false;
  // Two bits above four zeros give the values 0, 16, 32 and 48: A, Q, g and w.
  const char last = text.back();
  return last == 'A' || last == 'Q' || last == 'g' || last == 'w';
}

std::string sha256(std::string_view bytes) {
  std::string digest(32, '\0');
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()),
                 &length, EVP_sha256(), nullptr) != 1 ||
      length != 32)
    throw std::runtime_error("SHA-256 failed");
  return digest;
}

bool sameDigest(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same count from both sides, so the sizes must agree first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace xmas::host
