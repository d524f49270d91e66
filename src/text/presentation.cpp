/*
 * Copies text one code point at a time, dropping variation selectors and replacing the heavy heart
 * with the plain one, so the result is never longer than the input.
 */
#include "text/presentation.h"

namespace xmas {

namespace {

constexpr char32_t HEAVY_HEART = U'\u2764';
constexpr char32_t HEART = U'\u2665';

}  // namespace

bool isVariationSelector(char32_t c) {
  return (c >= U'\uFE00' && c <= U'\uFE0F') || (c >= U'\U000E0100' && c <= U'\U000E01EF');
}

std::u32string withoutPresentationForms(std::u32string_view text) {
  std::u32string plain;
  plain.reserve(text.size());
  for (const char32_t c : text) {
    if (isVariationSelector(c)) continue;
    plain += c == HEAVY_HEART ? HEART : c;
  }
  return plain;
}

}  // namespace xmas
