#include "vectext/accented_glyphs.h"

#include <cstdlib>
#include <vector>

#include "text/composition.h"
#include "vectext/glyph_ink.h"

namespace xmas {

namespace {

// An accent's strokes from its start, given from the anchor: above a letter, the anchor is the
// centre of the letter's ink, a gap over its top (the lower edge of the accent); below, it is
// that centre on the baseline.
struct Accent {
  char32_t mark;
  int startX, startY;
  std::string_view strokes;
};

constexpr Accent ACCENTS_ABOVE[] = {
    {0x0300, -1, -2, "f2"},         // grave
    {0x0301, -1, 0, "e2"},          // acute
    {0x0302, -2, 0, "e2f2"},        // circumflex
    {0x0303, -3, 0, "e2f2e2"},      // tilde
    {0x0304, -3, -1, "r6"},         // macron
    {0x0306, -3, -2, "f2r2e2"},     // breve
    {0x0307, -1, -1, "r2"},         // dot above
    {0x0308, -4, -1, "r2br4r2"},    // diaeresis: two dots
    {0x030A, -1, 0, "u2r2d2l2"},    // ring
    {0x030B, -4, 0, "e2br4bd2e2"},  // double acute, apart enough not to be a tilde at size 2
    {0x030C, -2, -2, "f2e2"},       // caron
};
constexpr Accent CEDILLA = {0x0327, 0, 0, "d2r2d2l2"};
constexpr Accent OGONEK = {0x0328, 0, 0, "g2f2r2"};
// Latvian and Livonian letters carry a comma where Unicode says cedilla; on g it stands above.
constexpr Accent COMMA_BELOW = {0x0327, 1, 1, "d1g2"};
constexpr Accent TURNED_COMMA_ABOVE = {0x0327, -1, 1, "u1e2"};
// On letters with an ascender the caron is a stroke beside the stem.
constexpr Accent CARON_BESIDE = {0x030C, 0, 0, "d2"};

bool isCommaLetter(char32_t letter) {
  switch (letter) {
    case 0x0122:
    case 0x0136:
    case 0x0137:
    case 0x013B:
    case 0x013C:
    case 0x0145:
    case 0x0146:
    case 0x0156:
    case 0x0157:
      return true;
    default:
      return false;
  }
}

// Where the stroke beside the stem of ď, ľ, ť and Ľ stands.
std::optional<int> caronBesideX(char32_t letter) {
  switch (letter) {
    case 0x010F:
      return 14;  // ď
    case 0x013E:
      return 9;  // ľ
    case 0x0165:
      return 9;  // ť
    case 0x013D:
      return 3;  // Ľ
    default:
      return std::nullopt;
  }
}

// Where the ogonek hangs from: the foot of the stroke it grows out of.
int ogonekX(char32_t letter, const GlyphInk& ink) {
  switch (letter) {
    case 0x0104:  // Ą
    case 0x0105:  // ą
    case 0x0173:  // ų
      return 12;
    case 0x0118:  // Ę
      return 10;
    case 0x0119:  // ę
    case 0x0172:  // Ų
      return 8;
    case 0x012E:  // Į
    case 0x012F:  // į
      return 6;
    default:
      return (ink.left + ink.right) / 2 + 2;
  }
}

std::string signedNumber(int n) {
  return (n < 0 ? "-" : "+") + std::to_string(std::abs(n));
}

struct Move {
  char letter;
  int count;
};

// The accent's moves, blind or not; its strings hold only the eight directions and B.
std::vector<Move> movesOf(std::string_view strokes) {
  std::vector<Move> moves;
  for (std::size_t i = 0; i < strokes.size();) {
    const char c = strokes[i++];
    if (c == 'b') continue;
    int n = 0;
    bool digits = false;
    while (i < strokes.size() && strokes[i] >= '0' && strokes[i] <= '9') {
      n = n * 10 + (strokes[i++] - '0');
      digits = true;
    }
    moves.push_back({c, digits ? n : 1});
  }
  return moves;
}

char opposite(char direction) {
  switch (direction) {
    case 'u':
      return 'd';
    case 'd':
      return 'u';
    case 'l':
      return 'r';
    case 'r':
      return 'l';
    case 'e':
      return 'g';
    case 'g':
      return 'e';
    case 'f':
      return 'h';
    default:
      return 'f';  // 'h'
  }
}

// Out to the accent's start, its strokes, and back the same way without drawing: every move is
// truncated on its own at any size, so only retracing each one lands exactly on the origin.
std::string placed(const Accent& accent, int x, int y, std::string_view lift = "") {
  std::string back;
  for (const Move& m : movesOf(lift))
    back += std::string("b") + opposite(m.letter) + std::to_string(m.count);
  const std::vector<Move> moves = movesOf(accent.strokes);
  std::string retrace;
  for (auto m = moves.rbegin(); m != moves.rend(); ++m)
    retrace += std::string("b") + opposite(m->letter) + std::to_string(m->count);
  return "bm" + signedNumber(x) + "," + signedNumber(y) + std::string(lift) +
         std::string(accent.strokes) + retrace + back + "bm" + signedNumber(-x) + "," +
         signedNumber(-y);
}

// An accent stands 3 units over the letter's top. Reached as 4 up and 1 down, that is 1 pixel
// at size 2 (where a 3-unit move is as short as a 2-unit one and the accent would touch the
// letter), 4 pixels at size 6 and 3 at size 4.
constexpr int ACCENT_GAP = 3;
std::string placedAbove(const Accent& accent, int x, int top) {
  return placed(accent, x, top - ACCENT_GAP - 1 + accent.startY, "bd1");
}

const Accent* accentAbove(char32_t mark) {
  for (const Accent& a : ACCENTS_ABOVE)
    if (a.mark == mark) return &a;
  return nullptr;
}

}  // namespace

char32_t baseUnderAccent(char32_t base, char32_t mark) {
  if (combiningClass(mark) != 230) return base;
  if (base == 'i' || base == 0x0456) return 0x0131;  // ı
  if (base == 'j' || base == 0x0458) return 0x0237;  // ȷ
  return base;
}

std::optional<std::string> accentStrokes(char32_t letter, char32_t mark,
                                         std::string_view baseStrokes) {
  const GlyphInk ink = measureInk(baseStrokes);
  const int centre = (ink.left + ink.right + 1) / 2;
  if (mark == 0x030C) {
    if (const auto x = caronBesideX(letter)) return placed(CARON_BESIDE, *x, -12);
  }
  if (mark == 0x0327) {
    if (letter == 0x0123) {
      return placedAbove(TURNED_COMMA_ABOVE, centre + TURNED_COMMA_ABOVE.startX, ink.top);
    }
    const Accent& below = isCommaLetter(letter) ? COMMA_BELOW : CEDILLA;
    return placed(below, centre + below.startX, below.startY);
  }
  if (mark == 0x0328) return placed(OGONEK, ogonekX(letter, ink), 0);
  const Accent* above = accentAbove(mark);
  if (above == nullptr) return std::nullopt;
  return placedAbove(*above, centre + above->startX, ink.top);
}

std::optional<std::string> spacingAccentStrokes(char32_t character) {
  // Standing alone the accents take the height they have over a lower-case letter.
  constexpr int CENTRE = 6, LOWER_CASE_TOP = -8;
  const auto above = [&](char32_t mark) {
    const Accent& a = *accentAbove(mark);
    return placedAbove(a, CENTRE + a.startX, LOWER_CASE_TOP);
  };
  switch (character) {
    case 0x00A8:
      return above(0x0308);
    case 0x00AF:
      return above(0x0304);
    case 0x00B4:
      return above(0x0301);
    case 0x00B8:
      return placed(CEDILLA, CENTRE, 0);
    default:
      return std::nullopt;
  }
}

}  // namespace xmas
