#include "vectext/glyph_table.h"

namespace xmas {

namespace {
// "l" shares the stored string of "1", so the two look alike.
constexpr std::string_view GLYPH_ONE = "bu12br4r2d12r2l4bl4";
}  // namespace

// clang-format off
const GlyphTable GLYPH_TABLE = {
    "",  // 32 space
    "bu12br4br2d4d2bd4d2bl4bl2",  // 33 !
    "bu12br4d2u2br4d2u2bd12bl8",  // 34 double quote
    "bu12br2d8u8br4d8u8d2r2l8bd4r8bd4bd2bl8",  // 35 number sign
    "bu12br12bd2l2l8g2f2r8f2g2l8l2bd2br4u12br4d12",  // 36 $
    "bu12bd2f2r2e2h2l2g2bu2br12g12br12bl2e2h2l2g2f2r2br2bl12",  // 37 %
    "br12bl2bu2u2d2g2l4l2h2u2e2r2e2u2h2l2g2f8f2br2bl12",  // 38 &
    "bu12 br4br2d2g2bg4bd4",  // 39 apostrophe
    "br8h4u4e4bd12bl8",  // 40 (
    "br4e4u4h4bl4bd12",  // 41 )
    " bu12br2f4u4d4e4g8e4d4u4f4h4l4r8",  // 42 asterisk
    "bu4bu2br2r8l4u4d8bd2bl2bl4",  // 43 +
    "br4br2bu2d2g2e2bl2bl4",  // 44 ,
    "bu4bu2br2r8bd2bd4bl8bl2",  // 45 -
    "br4br2u2d2bl2bl4",  // 46 .
    "e12g12",  // 47 /
    "bu2 f2r8e2u8h2l8g2d8br2e8be2bd12bl12",  // 48 0
    GLYPH_ONE,  // 49 1
    "bu8bu2e2r8f2d2g2l8g2d4r12",  // 50 2
    "bu8bu2e2r8f2d2g2l4r4f2d2g2l8h2bd2",  // 51 3
    "bu12br8g8r12bl4u8d12bl8",  // 52 4
    "bu12br12l12d4d2e2r8f2d4g2l8h2",  // 53 5
    "bu12br12bd2h2l8g2d8f2r8e2u2h2l8g2bd4bd2",  // 54 6
    "bu12r12d2g4g2d4bl4bl2",  // 55 7
    "bu2f2r8e2u2h2l8h2u2e2r8f2d2g2l8g2d2bd2",  // 56 8
    "bu2f2r8e2u8h2l8g2d2f2r8e2bl12bd8",  // 57 9
    "bu12br2br4 bd2d2bd4d2bd2bl2bl4",  // 58 :
    "bu12br4br2bd2d2bd4d2g2bl4",  // 59 ;
    "bu4bu2br2e4e2g2g4f2f4bl8",  // 60 less-than sign
    "bu4br2r8bu4l8bl2bd4bd4",  // 61 =
    "bu12br4f2f4g2g4bl4",  // 62 greater-than sign
    "bu8bu2br2e2r4f2d2g2l2d2bd4udbl4bl2",  // 63 ?
    "br12l8l2h2u8e2r8f2d4d2u2g2l4h2e2r4f2bd4bd2bl12",  // 64 commercial at
    "u8e4r4f4d8u4l12d4",  // 65 A
    "u12r8r2f2d2g2l8l2r8r2f2d2g2l8l2",  // 66 B
    "bu12br12bd2h2l8g2d8f2r8e2g2bl8bl2",  // 67 C
    "u12r8f4d4g4l8",  // 68 D
    "u12r12l12d4d2r8l8d4d2r12bl12",  // 69 E
    "u12r12l12d4d2r8l8d4d2",  // 70 F
    "bu2u8e2r8f2bd4bd2l4r4d4u2g2l8h2bd2",  // 71 G
    "u12d4d2r12u2u4d12bl12",  // 72 H
    "r12bu12l12r4r2d12l4l2",  // 73 I
    "bu12br4r8l4d8d2g2l4h2",  // 74 J
    "u12d8m+12,-8bd12h4h3br3bd7bl8",  // 75 K
    "u12d12r12l12",  // 76 L
    "u12f4f2e4e2d12bl12",  // 77 M
    "u12f12u12bd12bl12",  // 78 N
    "bu4u4e4r4f4d4g4l4h4bd4",  // 79 O
    "u12r8r2f2d2g2l8l2d4d2",  // 80 P
    "bu4u4e4r4f4d4g4l4h4br8f4bl12",  // 81 Q
    "u12r8r2f2d2g2l8l2r4r2f4f2bl12",  // 82 R
    "bu2f2r8e2u2h2l8h2u2e2r8f2",  // 83 S
    "bu12r12l4l2d12bl2bl4",  // 84 T
    "bu2u8u2d2d8f2r8e2u2u8bd12bl12",  // 85 U
    "br4br2h4h2u2u4br12d4d2g4g2bl4bl2",  // 86 V
    "bu12d8d2f2r2e2u4d4f2r2e2u8u2bd12bl12",  // 87 W
    "bu12f12bu12g12",  // 88 X
    "bu12f4f2e4e2g2g4d4d2bl4bl2",  // 89 Y
    "bu12r12g12r12l12",  // 90 Z
    "bu12br4r4l4d12r4bl8",  // 91 left square bracket
    "bu12f12bl12",  // 92 backslash
    "bu12br4r4d12l4bl4",  // 93 right square bracket
    "bu12bd4br2e4f4br2bd8bl12",  // 94 ^
    "r12l12",  // 95 underscore
    "bu12br4d2f2h2u2bl4bd12",  // 96 backquote
    "bu8br2r8f2d4d2u2g2l8h2e2r8f2",  // 97 a
    "u12d4d2e2r8f2d4g2l8h2",  // 98 b
    "bu2u4e2r8f2bd4g2l8h2bd2",  // 99 c
    "bu12br12d12u4u2h2l8g2d4f2r8e2bd2bl12",  // 100 d
    "br12bu4u2h2l8g2d2r12l12d2f2r8",  // 101 e
    "br12bu8bu2h2l2g2d8d2u4u2l2r4bd2bd4bl8",  // 102 f
    "br12u2g2l8h2u4e2r8f2u2d8d2g2l8bu4bl2",  // 103 g
    "u12d4d2e2r8f2d4d2bd12",  // 104 h
    "bu8bu4br4r2bd4l2r2d8r2l4bl4",  // 105 i
    "bu8bu4br4r2bd4l2r2d8d2g2l2bh2bu2",  // 106 j
    "u12d8r4r2e4g4f4bl8bl2",  // 107 k
    GLYPH_ONE,  // 108 l: the stored string of 1
    "u8d2e2r2f2d4d2u2u4e2r2f2d2d4bl12",  // 109 m
    "u8d2e2r8f2d4d2bl12",  // 110 n
    "bu2u4e2r8f2d4g2l8h2bd2",  // 111 o
    "d4u12d2e2r8f2d4g2l8h2",  // 112 p
    "br12d4r2l2u12d2h2l8g2d4f2r8e2g2l8bl2",  // 113 q
    "u8d2e2r8bd8bl8bl2",  // 114 r
    "r2r8e2h2l8h2e2r8br2bd8bl12",  // 115 s
    "bu12br4br2d4l2r4l2d4d2f2r2bl8bl2",  // 116 t
    "bu2u2u4d4d2f2r8e2u2u4d8bl12",  // 117 u
    "bu8d2f4f2e2e4u2bd8bl12",  // 118 v
    "bu8d4d2f2r2e2u4d4f2r2e2u4u2bd8bl12",  // 119 w
    "bu8r2f8r2bu8l2g8l2",  // 120 x
    "bu8d4f4r4r2e2u2u4d8g4l4l2bl2bu4",  // 121 y
    "bu8r12m-12,+8r12l12",  // 122 z
    "bu12 br4r2f2d2f2g2d2g2l2bl4",  // 123 {
    "bu12br4br2d4bd4d4bl2bl4",  // 124 vertical bar
    "bu12br4br4l2g2d2g2f2d2f2r2l2bl4bl2",  // 125 }
    "bu8bu2e2r2f2r4e2bu12bl12",  // 126 tilde
};
// clang-format on

std::optional<std::string_view> glyphFor(uint8_t code) {
  if (code < FIRST_GLYPH_CODE || code > LAST_GLYPH_CODE) return std::nullopt;
  return GLYPH_TABLE[code - FIRST_GLYPH_CODE];
}

}  // namespace xmas
