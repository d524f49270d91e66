#include "vectext/drawn_glyphs.h"

namespace xmas {

// Each string starts at the origin on the baseline, as the ASCII glyphs do, on the same grid:
// capitals 12 units high, lower-case bodies 8, descenders 4 and 12 units across, round corners
// cut by 2-unit diagonals. Symbols that have no letter to lean on are drawn in their own cell.
// clang-format off
const DrawnGlyph DRAWN_GLYPHS[] = {
    {0x00A0, ""},  // no-break space
    {0x00A1, "br6bu8d2bd2d8"},  // ¡
    {0x00A2, "bu2u4e2r8f2bd4g2l8h2bd2br6bu10d12"},  // ¢
    {0x00A3, "r12bl10u10e2r6f2bm-12,+4r8"},  // £
    {0x00A4, "bm+3,-3u6r6d6l6g2be2bu6h2bf2br6e2bg2bd6f2"},  // ¤
    {0x00A5, "bu12f4f2e4e2g2g4d4d2bl4bl2bm+2,-5r8bm-8,+3r8"},  // ¥
    {0x00A6, "br6bu12d5bd2d5"},  // ¦
    {0x00A7, "bm+10,-12l6g2f2r4f2g2l4h2e2bm+4,+4f2g2l6"},  // §
    {0x00A9, "bu4u4e4r4f4d4g4l4h4bd4bm+8,-8l4d4r4"},  // ©
    {0x00AA, "bm+3,-12r4d4l4u2r4bm-4,+4r4"},  // ª
    {0x00AB, "bm+6,-10g4f4bm+5,-8g4f4"},  // «
    {0x00AC, "bm+1,-6r10d3"},  // ¬
    {0x00AD, ""},  // soft hyphen: words drop it before they are drawn
    {0x00AE, "bu4u4e4r4f4d4g4l4h4bd4bm+4,-2u8r3f1d2g1l3br2f4"},  // ®
    {0x00B0, "bm+4,-12r4d4l4u4"},  // °
    {0x00B1, "bm+2,-7r8bm-4,-4d8bm-4,+3r8"},  // ±
    {0x00B2, "bm+3,-12r6d3l6d3r6"},  // ²
    {0x00B3, "bm+3,-12r6d3l4r4d3l6"},  // ³
    {0x00B5, "d4u12bd6f2r8e2u6d8"},  // µ
    {0x00B6, "bm+6,+0u12r5d12bm-3,-12d12bm-2,-12l2g2d2f2r2"},  // ¶
    {0x00B7, "br6bu5u2"},  // ·
    {0x00B9, "bm+4,-10e2d6l2r4"},  // ¹
    {0x00BA, "bm+3,-12r6d5l6u5bm+0,+7r6"},  // º
    {0x00BB, "bm+1,-10f4g4bm+5,-8f4g4"},  // »
    {0x00BC, "bm+2,-12d6bm+0,+4e8bm-2,+4d3r4bm-1,-3d6"},  // ¼
    {0x00BD, "bm+2,-12d6bm+0,+4e8bm-3,+4r5d3l5d3r5"},  // ½
    {0x00BE, "bm+0,-12r4d3l3r3d3l4bm+2,+4e8bm-2,+4d3r4bm-1,-3d6"},  // ¾
    {0x00BF, "bm+6,-9udbd2d2l2g2d2f2r4e2"},  // ¿
    {0x00C6, "u8e4r8bm-6,+0d12r6bm-6,-6r5bm-11,+2r6"},  // Æ
    {0x00D0, "br2u12r6f4d4g4l6bm-2,-6r6"},  // Ð
    {0x00D7, "bm+2,-10f8bu8g8"},  // ×
    {0x00D8, "bu4u4e4r4f4d4g4l4h4bd4e12"},  // Ø
    {0x00DE, "u12bd3r8f2d2g2l8"},  // Þ
    {0x00DF, "u10e2r6f2d1g2l2r2f2d3g2l4"},  // ß
    {0x00E6, "bm+1,-8r4f1d7l4h2e2r4r6u2h2l2g2bm+0,+6r4e2"},  // æ
    {0x00F0, "bu2u4e2r8f2d4g2l8h2bd2bm+12,-6u2h4bd4e4"},  // ð
    {0x00F7, "bm+2,-6r8bm-5,-4r2bd8l2"},  // ÷
    {0x00F8, "bu2u4e2r8f2d4g2l8h2bd2bm+1,+1e10"},  // ø
    {0x00FE, "d4u16d6e2r8f2d4g2l8h2"},  // þ
    {0x0110, "br2u12r6f4d4g4l6bm-2,-6r6"},  // Đ, drawn as Ð
    {0x0111, "bu12br12d12u4u2h2l8g2d4f2r8e2bd2bl12bm+8,-10r6"},  // đ
    {0x0126, "u12d4d2r12u2u4d12bl12bm+0,-9r12"},  // Ħ
    {0x0127, "bu10r4bl4bd10u12d6e2r8f2d6"},  // ħ
    {0x0131, "bu8br4r2d8r2l4"},  // ı
    {0x0237, "bu8br4r2d10g2l2"},  // ȷ, the j that accents stand on
    {0x0132, "r4bl2u12bl2r4br2r6bl2d10g2l2"},  // Ĳ
    {0x0133, "bm+1,-12r2bm-1,+4d8bm+7,-12r2bm-1,+4d10g2l2"},  // ĳ
    {0x0138, "u8bd4r6e4g4f4"},  // ĸ
    {0x013F, "u12d12r12l12bm+6,-7r2"},  // Ŀ
    {0x0140, "bu12br4r2d12r2l4bl4bm+9,-6r2"},  // ŀ
    {0x0141, "br2u12d12r10bm-12,-4e4"},  // Ł
    {0x0142, "bu12br4r2d12r2l4bl4bm+4,-4e4"},  // ł
    {0x0149, "br4u8d2e2r4f2d6bm-10,-12d2g1"},  // ŉ
    {0x014A, "u12r10f2d12g2l2"},  // Ŋ
    {0x014B, "u8d2e2r8f2d8g2l2"},  // ŋ
    {0x0152, "bm+6,-12l2g4d4f4r8bm-6,+0u12r6bm-6,+6r5"},  // Œ
    {0x0153, "bm+6,-8l4g2d4f2r4u8r4f2d2l6bm+0,+4r6"},  // œ
    {0x0166, "bu12r12l4l2d12bl2bl4bm+3,-6r6"},  // Ŧ
    {0x0167, "bu12br4br2d4l2r4l2d4d2f2r2bl8bl2bm+4,-5r4"},  // ŧ
    {0x017F, "br12bu10h2l2g2d10"},  // ſ

    {0x0387, "br6bu8u2"},  // · ano teleia
    {0x0393, "u12r10"},  // Γ
    {0x0394, "r12m-6,-12m-6,+12"},  // Δ
    {0x0398, "bu4u4e4r4f4d4g4l4h4bd4bm+4,-6r4"},  // Θ
    {0x039B, "m+6,-12m+6,+12"},  // Λ
    {0x039E, "r12bm-10,-6r8bm-10,-6r12"},  // Ξ
    {0x03A0, "u12r12d12"},  // Π
    {0x03A3, "bu12r12bl12f6g6r12"},  // Σ
    {0x03A6, "br6u12bm-2,+2l2g2d4f2r8e2u4h2l6"},  // Φ
    {0x03A8, "br6u12bl6d6f2r8e2u6"},  // Ψ
    {0x03A9, "r4u2h4u2e4r4f4d2g4d2r4"},  // Ω
    {0x03B1, "bm+12,-8g8l2h2u4e2r2f8"},  // α
    {0x03B2, "d4u14e2r6f2g2l4r4f2d4g2l6h2"},  // β
    {0x03B3, "bu8f6e6bm-6,+6d6"},  // γ
    {0x03B4, "bu2u4e2r8f2d4g2l8h2bd2bm+10,-8h4r6"},  // δ
    {0x03B5, "bm+12,-8l8g2f2r4l4g2f2r8"},  // ε
    {0x03B6, "bm+2,-12r8g8d2f2r4f2g2"},  // ζ
    {0x03B7, "u8d2e2r8f2d10"},  // η
    {0x03B8, "bm+2,-3u6e3r2f3d6g3l2h3bu3r8"},  // θ
    {0x03B9, "bm+4,-8d6f2r2"},  // ι
    {0x03BA, "u8bd4r2e4bm-4,+4f4r2"},  // κ
    {0x03BB, "bm+2,-12f10d2bm-5,-7g7"},  // λ
    {0x03BE, "bm+2,-12r8bm-2,+0l4g2f2r4l4g2d2f2r6f2g2"},  // ξ
    {0x03C0, "bu8r12bm-10,+0d8bm+6,-8d8"},  // π
    {0x03C1, "d4u10e2r8f2d4g2l8h2"},  // ρ
    {0x03C2, "bm+12,-8l8g2d2f2r6f2g2l2"},  // ς
    {0x03C3, "bm+12,-8l10g2d4f2r6e2u4h2"},  // σ
    {0x03C4, "bu8r12bl6d6f2r2"},  // τ
    {0x03C5, "bu8d6f2r8e2u6"},  // υ
    {0x03C6, "bm+6,-10d14bm-2,-12l2g2d4f2r8e2u4h2l6"},  // φ
    {0x03C7, "bu8f12bu12g12"},  // χ
    {0x03C8, "bm+6,-12d16bm-6,-12d4f2r8e2u4"},  // ψ
    {0x03C9, "bu8d6f2r2e2u2d2f2r2e2u6"},  // ω, its middle lower than w's

    {0x0402, "bu12r10bl6d12bu7r5f2d3g2l2"},  // Ђ
    {0x0404, "bu12br12bd2h2l8g2d8f2r8e2g2bl8bl2bu6r8"},  // Є
    {0x0409, "e2u10r5d12r3e2u2h2l3"},  // Љ
    {0x040A, "u12bd6r6bu6d12r4e2u2h2l4"},  // Њ
    {0x040B, "bu12r10bl6d12bu7r5f2d5"},  // Ћ
    {0x040F, "u12bd12r12u12bm-6,+12d3"},  // Џ
    {0x0411, "bm+12,-12l12d12r8e2u3h2l8"},  // Б
    {0x0414, "d3u3r12d3bu3bl2u12l6g2d10"},  // Д
    {0x0416, "bu12f6g6bm+6,+0u12bm+6,+0g6f6"},  // Ж
    {0x0417, "bu10e2r8f2d2g2l6r6f2d2g2l8h2"},  // З
    {0x0418, "u12bd12e12d12"},  // И
    {0x041B, "e2u10r10d12"},  // Л
    {0x0423, "bu12d4f2r10bu6d10g2l8"},  // У
    {0x0426, "u12bd12r10u12bd12r2d3"},  // Ц
    {0x0427, "bu12d4f2r10bu6d12"},  // Ч
    {0x0428, "bu12d12r12u12bm-6,+12u12"},  // Ш
    {0x0429, "bu12d12r10u12bm-5,+12u12bm+5,+12r2d3"},  // Щ
    {0x042A, "bu12r3d12r7e2u3h2l7"},  // Ъ
    {0x042B, "u12bd12r5e2u3h2l5bm+12,+7u12"},  // Ы
    {0x042C, "u12bd12r10e2u3h2l10"},  // Ь
    {0x042D, "bu10e2r8f2d8g2l8h2bm+4,-4r8"},  // Э
    {0x042E, "u12bd6r3bm+2,-6r5f2d8g2l5h2u8e2"},  // Ю
    {0x042F, "br12u12l8g2d2f2r8bl6g6"},  // Я
    {0x0431, "bu2u4e2r8f2d4g2l8h2bd2bu6u4e2r8"},  // б
    {0x0432, "u8r8f2g2l8r9f2g2l9"},  // в
    {0x0433, "u8r8"},  // г, narrower than r
    {0x0434, "d3u3r12d3bu3bl2u8l6g2d6"},  // д
    {0x0436, "bu8m+6,+4m-6,+4bm+6,+0u8bm+6,+0m-6,+4m+6,+4"},  // ж
    {0x0437, "bu8r10f2g2l5r5f2g2l10"},  // з
    {0x0438, "u8bd8m+12,-8d8"},  // и
    {0x043A, "u8bd4r4e4bg4f4"},  // к
    {0x043B, "e2u6r10d8"},  // л
    {0x043C, "u8f6e6d8"},  // м
    {0x043D, "u8bd4r12bu4d8"},  // н
    {0x043F, "u8r12d8"},  // п
    {0x0442, "bu8r12bl6d8"},  // т
    {0x0444, "bm+6,-12d16bm-2,-12l2g2d4f2r8e2u4h2l6"},  // ф
    {0x0446, "bu8d8r10u8bd8r2d3"},  // ц
    {0x0447, "bu8d3f2r10bu5d8"},  // ч
    {0x0448, "bu8d8r12u8bm-6,+8u8"},  // ш
    {0x0449, "bu8d8r10u8bm-5,+8u8bm+5,+8r2d3"},  // щ
    {0x044A, "bu8r3d8r7e2u1h2l7"},  // ъ
    {0x044B, "u8bd8r5e2u1h2l5bm+12,+5u8"},  // ы
    {0x044C, "u8bd8r10e2u1h2l10"},  // ь
    {0x044D, "bu8r10f2d4g2l10bm+4,-4r8"},  // э
    {0x044E, "u8bd4r3bm+2,-4r5f2d4g2l5h2u4e2"},  // ю
    {0x044F, "br12u8l8g2f2r8bl6g4"},  // я
    {0x0452, "bu10r6bl6bd10u12d6e2r8f2d8g2l2"},  // ђ
    {0x0454, "bu2u4e2r8f2bd4g2l8h2bd2bu4r8"},  // є
    {0x0459, "e2u6r5d8r3e2u1h2l3"},  // љ
    {0x045A, "u8bd4r6bu4d8r4e2h2l4"},  // њ
    {0x045B, "bu10r6bl6bd10u12d6e2r8f2d6"},  // ћ
    {0x045F, "bu8d8r12u8bm-6,+8d3"},  // џ
    {0x0490, "u12r10u3"},  // Ґ
    {0x0491, "u8r10u3"},  // ґ

    {0x2013, "bm+1,-6r10"},  // – en dash
    {0x2014, "bm-1,-6r16"},  // — em dash, meeting the next one
    {0x2018, "bm+6,-8u2e2"},  // ‘
    {0x201C, "bm+3,-8u2e2bm+2,+4u2e2"},  // “
    {0x201D, "bm+5,-12d2g2bm+6,-4d2g2"},  // ”
    {0x2022, "bm+4,-8r4d1l4d1r4d1l4d1r4"},  // • filled
    {0x2026, "br2u2bm+4,+2u2bm+4,+2u2"},  // …
    {0x20AC, "bm+12,-10h2l6g2d8f2r6e2bm-12,-5r8bm-8,+3r8"},  // €
    {0x2605, "bm+6,-12m-4,+12m+10,-8m-12,+0m+10,+8m-4,-12"},  // ★
    {0x2665, "br6h6u3e3f3e3f3d3g6bu2h4u2e2f2e2f2d2g4u6"},  // ♥, a second contour and its middle for weight
    {0x2744, "bm+6,-12d12bm-5,-3m+10,-6bm-10,+0m+10,+6bm-7,-9f2e2bm-4,+12e2f2"},  // ❄
};
// clang-format on

const std::span<const DrawnGlyph> DRAWN_GLYPH_TABLE{DRAWN_GLYPHS};

// Letters of Greek and Cyrillic that are the Latin letter in shape, so share its strokes; and
// the typographic apostrophe, which the ASCII one already is.
const LookAlike LOOK_ALIKES[] = {
    {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'},    {0x0396, 'Z'}, {0x0397, 'H'},    {0x0399, 'I'},
    {0x039A, 'K'}, {0x039C, 'M'}, {0x039D, 'N'},    {0x039F, 'O'}, {0x03A1, 'P'},    {0x03A4, 'T'},
    {0x03A5, 'Y'}, {0x03A7, 'X'}, {0x03BF, 'o'},    {0x03BD, 'v'}, {0x03BC, 0x00B5}, {0x0405, 'S'},
    {0x0406, 'I'}, {0x0408, 'J'}, {0x0410, 'A'},    {0x0412, 'B'}, {0x0413, 0x0393}, {0x0415, 'E'},
    {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'},    {0x041E, 'O'}, {0x041F, 0x03A0}, {0x0420, 'P'},
    {0x0421, 'C'}, {0x0422, 'T'}, {0x0424, 0x03A6}, {0x0425, 'X'}, {0x0430, 'a'},    {0x0435, 'e'},
    {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'},    {0x0443, 'y'}, {0x0445, 'x'},    {0x0455, 's'},
    {0x0456, 'i'}, {0x0458, 'j'}, {0x2019, '\''},
};

const std::span<const LookAlike> LOOK_ALIKE_TABLE{LOOK_ALIKES};

}  // namespace xmas
