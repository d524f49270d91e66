#include "music/carol_sequence.h"

namespace xmas {

// Each string once, in the order the medley first plays it; the steps refer to them by index.
// Blanks are kept as written: they make no difference to the music.
const PhraseTable PHRASE_TABLE = {
    {{
        "mn t150 o3 g4 g4 g4 a4 g4 g4 d2 e4 d4 e4 f+4 g2 g2",
        "o3 g4 g4 g4 a4 g4 g4 d2 e4 d4 e4 f+4 g2 g2",
        "o4 d4 c4 o3 b4 a4 b4 a4 g2 e4 d4 e4 f+4 g2 g2",
        "o3 d4 d4 e4 f+4 g4 g4 a2 o4 d4 c4 o3 b4 a4 g2 o4 c2 o3 g1",
        "t160 p4p8",
        "t160 o4 c2 o3 b4 p16 a8 g2 f4 e2 d2 c2",
        "p8 g4 a2 p8 a4 b2 p8 b4 o4 c2 p4 ",
        "c4 o4 c4 o3 b4 b4 a4 g4 f8  e4 p8",
        "o4 c4 c4 o3 b4 b4 a4 g4 f8 e4 p8",
        " e4 e4 e4 e4 e8 f8 g2 p16",
        "f8 e8 o3 d4 d4 d4 d8 e8 f2 p16",
        " e8 d8 c4 o4 c2 ",
        "o3 a4 g4 f8 e4 p8 f4 e2 d2 c1",
        "t180 p4p8",
        "o3 b2 a4 g2 e4 f+4 g4 f+4 e2",
        "p4 b2 a4 g2 e4 f+4 g4 f+4 e2",
        "p4 o3 g2 g4 a2 a4 b2 b4 ",
        "o4 d4 c4 o3 b4 a4 b4 a4 g2 f+4 e2.",
        " f+2 a4 o3 g2 g4 g2 d4",
        " g2 e4 g2 p4 g2 g4 g2 d4 g2 e4 g2 p4",
        "o3 g2 g4 a2 b4 o4 ",
        "c2 o3 b4 a2 b4 ",
        "g2 g4 g2 d4 g2 e4 g2",
        "o3 d4 d4 a4 a4 g4 f4 e4 d4 c4 d4 e4 f4 g4 a2 p4",
        "o3 a4 b-4 g4 a4 b-4",
        "o4 c4 d4 o3 a4 g4 f4 d4 e4 f4 g2 ",
        " f4 g4 a2 b-4 a4 a4 g4 f4 e4 o3 d2",
        " f8 e8 d4 g2 ",
        "f4 g4 a4 b-4 o4 c4 d4 o3 a4 g4 f4 e4 d1",
        "t 140 p8 p4",
        "o3 ml g2 a4 mng2 e1 p8 o3 ml g2 a4mn g2 e1  p8",
        "o4 d2 d4 o3 b1 p4 o4 c2 c4 o3 g1",
        "o3 a2 a4 o4 c2 o3  b8 a8p8 g2  a8 g8p8e2p2",
        "o4 d2  d4 p16 f4 p32 d4 o3 b4  o4 mlc2.e1p4",
        " c4 o3 g4 ",
        "e4 mng4 p8  f8 d4 c1 p4 p4",
        "o3 d3  g8  p8  g8 g4 p8  a3  b8 p8 b8 b4 p3",
        "o3 b8  a8 p16 b8 o4 c4 p16",
        " o3 f+4 p16 a4 g16p16 g4  p2",
        "    d3  g8  p8  g8 g4 p8  a3  b8 p8 b8 b4 p3",
        " d8  o4 d4 o3 b8 o4 e2 d4 p16d8p16 c8 c4 p4",
        " c8  c4 o3    a8 o4 d2 c4 p16c8p16 o3 b8 b4 o3 p8",
        " o3 f+4 p16 a4 g16p16 g4  p2 p4 p16",
        "T160MNO2L4GO3L4CL8CL8DL8CO2L8BL4AA",
        "L4AO3L4DL8DEDCO2L4BG",
        "L4GO3L4EL8EFEDL4CO2L4A",
        "L8GGL4AO3L4DO2L4BO3L2C",
        "O2L4GO3L4CCCO2L2B",
        "L4BO3L4CO2BAL2G",
        "O3L4DEDCGO2L4G",
        "L8GGL4AO3L4DO2L4BO3L1C p4p4",
        "T200MNO2L4GO3L4EDCO2L2G.",
        "L8GGL4GO3L4EDCO2L1A",
        "L4AO3L4FEDO2L1B",
        "O3L4GGFDL1E",
        "O2L4GO3L4EDCO2L1G",
        "L4GO3EDCO2L2A.",
        "L4AAO3L4FEDGGG",
        "L4GAGFDMLL2CGMN",
        "MNO3L4EL4EL2E",
        "L4EL4EL2E",
        "L4EL4GL3CL8DL1E",
        "L4FL4FL3FL8FL4FL4EL4E",
        "L8EEL4EDDEMLL2DMNL2GP16",
        "L8EEL4GGFDL2Cp16p4p4",
        "T108O2L8F#EMLL4D.MNL8EF#GL2A",
        "L8BO3L8C#MLL4DMNL4C#O2L4BL2A",
        "MLL8BO3L8C#L4DMNL4C#",
        "O2L4BMLL4AMNL4B",
        "O3L4C#MLL4DO2MNL4AGL2F#",
        "L8F#EL4D.L8EF#GL2A",
        "MLL8BO3MNL8C#MLL4DMNL4C#O2L4BMNL4AMNL4B",
        "O3L4C#MLL4DMNO2L4AGL2F#",
        "L8F#EMLL4D.",
        "MNL8EF#GL2A",
        "O3L8DC#O2L2B",
        "L4BL2A.",
        "O3L4DC#O2L4BMLL4AMNL4B",
        "O3L4C#MLL4DMNO2L4AGL2F#T120p4p4",
        "MNO3L4CMLL2CO2L4GO3L4CL2DO2L2G",
        "O3L4EDEFL2EMNL4D",
        "L4CMLL2CO2L4B",
        "ABO3L4CDEO2L2BL3AMNL8GMLL2GL4G",
        "O3L2GL4FEL2FE",
        "L4DECDO2L3BL8AL4GO3",
        "o3MNL4CMLL4CO2L4BO3L4CDL2CO2GO3",
        "MNL4EMLL4EDEFL2EL4D",
        "L4EFEDCO2L2BO3L4CF",
        "L2EL3DMNL8CMLL2CL4Cp4p4",
        "MNO3L4GMLL3GL8FMNL4EMLL3EL8D",
        "MNL4CMLL4CO2L4BAMNL2G",
        "L4GMLL3GL8AMNL4GMLL4GO3L4D",
        "O2L4BAGO3L4CL2E",
        "MNL4GMLL3GL8FMNL4EMLL3EL8D",
        "MNL4CMLL4CO2L4BAMNL2GML",
        "L4GO3L3FL8EL4DED",
        "L4CDO2L4ABO3L1Cp4p4",
        "MNO3L4CFL3FL8EL4FAMLL4AMNL4G",
        "O4L4CCL3CO3L8B-L4AGL2A",
        "L4CFL3F",
        "L8EL4FAMLL4AMNL4G",
        "O4L4CO3L4GL3GL8EL4EDL2C",
        "O4L4CCCO3L4FB-AMLL4AMNL4G",
        "O4L4CCCO3L4FB-A",
        "MLL4AMNL4G",
        "O4L4DDDCO3L4B-AL2B-",
        "L4GL8AB-O4L3CO3L8FL4FGL2A",
        "O4L3DL8DL4DCO3L4B-AL2B-",
        "L4GL8AB-O4L3CO3L8F",
        "L4FGL2Fp4p4",
        "T160O3L4C.O2L8B-L4AG",
        "L4FGAF",
        "L8GAB-GL4A.",
        "L8GL4FEL2F",
        "O3L4C.O2L8B-L4AG",
        "L4G.L8AL4B-G",
        "L4A.L8B-O3L4CO2L4G",
        "MLL8AMNL8BO3L4C",
        "MLL8DMNL8EL4F",
        "L4EDL2C",
        "O3L8DDDDL4C.",
        "O2L8B-L4AGL2F",
        "o3l8ddddl4c.o2l8b-l4a",
        "o3p4cp4l2fp4p4",
        "t160O2L8GGL4GO3L8CCL4CO2L8B",
        "O3L8CDEFDL4E.",
        "L8FL4GL8AFEC",
        "L4DL2Cp4",
        "P8O2L8GGL4GO3L8CCL4CO2L8B",
        "O3L8CDEFDL2E",
        "L4GL8DEL4F",
        "L8EFL4GL8AF",
        "ECL4DL2Cp4",
        "L8EFL4GL8AFEC",
        "MLL2GL4AF#MNL1G",
        "L8GFEDL4C",
        "L4FO2L4AO3L4C",
        "L8DCO2L8BAL4GO3",
        "L4GL8DEFD",
        "L8EFL4GL8A",
        "FECL4DL2Cp4",
        "t80 L8EFL4GL8AFE",
        "CL4DL2Cp4p4",
        "t160 o3 c4 d8 e4 d8 c4 d8 e4 d8 c4 g8",
        "g4 g8 g4.p8o3g8",
        "o3 a4 a8 g4 e8 mlg4. f4mn",
        "e8 d4 c8 d4 e8",
        "f4 p8t120mle8",
        "mn f8",
        "o3 g4 o4 c8 o3 a8 g4 mle8 mnf8 g8 g8 o4 c8 o3 a8 g4 ",
        "o3 e8 f8ml g4mn a8 e8 o3 ml f8 mn d8 c8 o2 b8 o3 c4",
        "o3 ml  d16 e16 mn c8 f4 ",
        "e8 f8 g4 a8 e8 f8 d8",
        "c8 o2 b8 o3 c2p4",
        " ml l4 o3 g l8 c d e f l4 g mn c c a ",
        "ml l8 f g a b o4 l4 c o3 mn c c f ",
        "ml l8 g f e d l4 mn e mll8 f e d c l4 dmn ",
        "l8ml e d c o2 b o3 l2 c",
        "l8ml e d c o2 b o3 l2 c p4p4",
    }},
    {{
        0,   1,   2,   3,   4,   5,   6,   7,   8,   9,    // steps 1..10
        10,  11,  12,  13,  14,  15,  16,  17,  18,  19,   // steps 11..20
        20,  21,  22,  23,  23,  24,  25,  26,  27,  28,   // steps 21..30
        29,  30,  31,  32,  32,  33,  34,  35,  36,  37,   // steps 31..40
        38,  39,  37,  38,  40,  41,  36,  37,  42,  43,   // steps 41..50
        44,  45,  46,  47,  48,  49,  46,  43,  44,  45,   // steps 51..60
        50,  51,  52,  53,  54,  55,  56,  57,  58,  59,   // steps 61..70
        60,  61,  62,  63,  59,  60,  61,  62,  64,  65,   // steps 71..80
        66,  67,  68,  69,  70,  66,  71,  72,  73,  74,   // steps 81..90
        75,  76,  77,  78,  79,  80,  81,  82,  83,  84,   // steps 91..100
        85,  86,  87,  88,  89,  90,  91,  92,  93,  94,   // steps 101..110
        95,  96,  97,  98,  99,  100, 101, 102, 103, 104,  // steps 111..120
        105, 106, 107, 108, 109, 110, 111, 112, 113, 114,  // steps 121..130
        111, 112, 113, 115, 116, 117, 118, 119, 114, 111,  // steps 131..140
        120, 121, 114, 111, 122, 123, 124, 125, 126, 127,  // steps 141..150
        128, 129, 130, 131, 132, 128, 129, 130, 130, 131,  // steps 151..160
        132, 128, 129, 130, 130, 130, 133, 127, 128, 129,  // steps 161..170
        134, 135, 136, 137, 133, 127, 128, 129, 138, 134,  // steps 171..180
        135, 136, 137, 139, 140, 128, 129, 138, 138, 134,  // steps 181..190
        135, 136, 137, 139, 140, 128, 129, 138, 138, 138,  // steps 191..200
        134, 135, 136, 137, 131, 132, 128, 129, 138, 138,  // steps 201..210
        138, 138, 134, 135, 136, 137, 139, 140, 128, 129,  // steps 211..220
        138, 138, 138, 138, 138, 134, 135, 136, 137, 139,  // steps 221..230
        140, 128, 129, 138, 138, 138, 138, 138, 138, 134,  // steps 231..240
        135, 136, 137, 139, 140, 128, 129, 138, 138, 138,  // steps 241..250
        138, 138, 138, 138, 134, 135, 136, 137, 141, 142,  // steps 251..260
        143, 144, 145, 146, 147, 148, 149, 150, 151, 152,  // steps 261..270
        153, 154, 155, 156, 157, 154, 155, 156, 158,       // steps 271..279
    }},
};

}  // namespace xmas
