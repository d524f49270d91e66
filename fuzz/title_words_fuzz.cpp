// Arbitrary bytes as the title's words, as the command line and the page's address hand them
// over: decoding round-trips what is well-formed, a refusal is only ever a usage error, and
// what the page draws is well-formed, in the font, and fits the panel.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/card.h"
#include "app/title_screen.h"
#include "text/composition.h"
#include "text/utf8.h"
#include "vectext/glyph_table.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = xmas::decodeUtf8(bytes)) {
    check(xmas::encodeUtf8(*decoded) == bytes);
    const std::u32string composed = xmas::composeCanonical(*decoded);
    check(xmas::composeCanonical(composed) == composed);
  }
  for (const xmas::TitleLine line : {xmas::TitleLine::Greeting, xmas::TitleLine::From}) {
    const xmas::LineFit fit = xmas::fitTitleLine(line, bytes);
    check(fit.size == 0 || (fit.size >= 2 && fit.size <= 6));
    std::vector<std::string> notes;
    const std::string drawn = xmas::drawableTitleLine(line, bytes, notes);
    check(xmas::decodeUtf8(drawn).has_value());
    for (const char32_t c : xmas::titleWords(drawn)) check(xmas::glyphForCharacter(c).has_value());
    check(xmas::fitTitleLine(line, drawn).size != 0);
    xmas::CardOptions options;
    (line == xmas::TitleLine::Greeting ? options.greeting : options.from) = bytes;
    try {
      xmas::checkTitleLines(options);
    } catch (const xmas::UsageError&) {
      // a usage error, as it should be
    }
  }
  return 0;
}
