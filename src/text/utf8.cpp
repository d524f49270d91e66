/*
 * Converts between UTF-8 bytes and code points. One step function does all the checking of input,
 * and the whole-text readers loop over it, differing only in whether an invalid step ends the
 * reading or adds a replacement character. Encoding picks the sequence length from the size of the
 * code point.
 */
#include "text/utf8.h"

namespace xmas {

namespace {

constexpr bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

Utf8Step decodeUtf8Step(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;  // below this the sequence is an overlong form
  // C0 and C1 are left out because they could begin only overlong forms, and leads above F4
  // because they would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return {REPLACEMENT_CHARACTER, 1, false};
  }
  // Only the lead is consumed on failure, so reading resumes at the next byte: a cut-short E2 82
  // gives two replacement characters in the lenient reader.
  if (bytes.size() < length) return {REPLACEMENT_CHARACTER, 1, false};
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(bytes[k]);
    if (!isContinuation(byte)) return {REPLACEMENT_CHARACTER, 1, false};
    // Each continuation adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // Catches what the lead byte alone cannot: E0 80 80 is overlong, ED A0 80 is the surrogate D800,
  // and F4 90 80 80 is 0x110000.
  if (codePoint < smallest || surrogate || codePoint > 0x10FFFF)
    return {REPLACEMENT_CHARACTER, 1, false};
  return {codePoint, length, true};
}

std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
  std::u32string text;
  while (!bytes.empty()) {
    const Utf8Step step = decodeUtf8Step(bytes);
    if (!step.valid) return std::nullopt;
    text += step.codePoint;
    bytes.remove_prefix(step.length);
  }
  return text;
}

std::u32string decodeUtf8Lenient(std::string_view bytes) {
  std::u32string text;
  while (!bytes.empty()) {
    const Utf8Step step = decodeUtf8Step(bytes);
    text += step.codePoint;
    bytes.remove_prefix(step.length);
  }
  return text;
}

std::optional<char32_t> singleCodePoint(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const Utf8Step step = decodeUtf8Step(bytes);
  // A step shorter than the input means that more text follows the first code point.
  if (!step.valid || step.length != bytes.size()) return std::nullopt;
  return step.codePoint;
}

std::string encodeUtf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For example, 0xE9 becomes C3 A9: the top bits 3 go in the lead and the low six, 0x29, in the
    // continuation.
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string s;
  for (const char32_t cp : text) s += encodeUtf8(cp);
  return s;
}

}  // namespace xmas
