/*
 * Runs strings of drawing commands on a card-mode surface and compares where the pen ends and
 * which pixels are lit with values worked out by hand. The surface carries the state from one call
 * to the next: the current point, colour, scale, rotation and fractions of a pixel. The B (move
 * without drawing) and N (return to the start) prefixes end with the call. Malformed strings are
 * checked by their error code, and what was drawn before the fault stays. Later fixtures add a
 * resolver for variables named inside a string, and a closed box to fill.
 */
#include "vectext/draw_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "display/primitives.h"
#include "vectext/glyph_table.h"
#include "vectext_fixture.h"

namespace xmas {
namespace {

using test_support::errorOf;
using test_support::joined;
using test_support::litPixels;
using test_support::PixelSet;
using test_support::straightRun;

class DrawCommandsTest : public ::testing::Test {
 protected:
  // Puts the pen at (x, y) in colour 15 without lighting anything.
  void placePen(int16_t x, int16_t y) {
    // Only the point and the colour are set here; scale and rotation stay as earlier commands left
    // them, so a test that loops over angles resets the pen itself.
    placeCurrentPoint(s, Point{x, y});
    s.drawColor = 15;
  }
  // The surface has to be declared before the reference, since members are initialised in the
  // order of their declaration.
  std::unique_ptr<Surface> owner = test_support::cardSurface();
  Surface& s = *owner;
};

// A command string run from (100, 100), with the point it must end at and the whole set of pixels
// it must light.
struct MoveCase {
  const char* text;
  Point end;
  PixelSet lit;
};

class MoveTest : public DrawCommandsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, LightsTheStrokesAndLeavesThePenAtTheEnd) {
  placePen(100, 100);
  drawCommands(s, GetParam().text);
  EXPECT_EQ(s.currentPoint, GetParam().end);
  EXPECT_EQ(litPixels(s), GetParam().lit);
}

// A count left out is 1 at the end or before a letter, but 0 before a semicolon: "U" moves one
// pixel while "u;" lights just the pixel it stands on. Blanks inside a number are skipped, so "u1
// 2" goes up 12, and two minus signs cancel. "u12345" ends at 100 - 12345 = -12245, with the line
// clipped at row 0. B still waits after C in "b c4 r4", and "bnr10" neither lights nor moves.
INSTANTIATE_TEST_SUITE_P(
    DefaultsSeparatorsAndPrefixes, MoveTest,
    ::testing::Values(
        MoveCase{"", {100, 100}, {}}, MoveCase{"  \t  ", {100, 100}, {}},
        MoveCase{"U", {100, 99}, {{100, 100}, {100, 99}}},
        MoveCase{"UR", {101, 99}, {{100, 100}, {100, 99}, {101, 99}}},
        MoveCase{"U0", {100, 100}, {{100, 100}}}, MoveCase{"u;", {100, 100}, {{100, 100}}},
        MoveCase{"BU0", {100, 100}, {}},
        MoveCase{"u-4", {100, 104}, straightRun({100, 100}, {100, 104})},
        MoveCase{"u--5", {100, 95}, straightRun({100, 100}, {100, 95})},
        MoveCase{"u1 2", {100, 88}, straightRun({100, 100}, {100, 88})},
        MoveCase{"l3", {97, 100}, straightRun({100, 100}, {97, 100})},
        MoveCase{
            "e2f2g2h2",
            {100, 100},
            joined({straightRun({100, 100}, {102, 98}), straightRun({102, 98}, {104, 100}),
                    straightRun({104, 100}, {102, 102}), straightRun({102, 102}, {100, 100})})},
        MoveCase{"bu12", {100, 88}, {}}, MoveCase{"BU12", {100, 88}, {}},
        MoveCase{"u4;r4",
                 {104, 96},
                 joined({straightRun({100, 100}, {100, 96}), straightRun({100, 96}, {104, 96})})},
        MoveCase{"u12345", {100, -12245}, straightRun({100, 100}, {100, 0})},
        MoveCase{"bd4r4", {104, 104}, straightRun({100, 104}, {104, 104})},
        MoveCase{"b c4 r4", {104, 100}, {}},
        MoveCase{"nr10", {100, 100}, straightRun({100, 100}, {110, 100})},
        MoveCase{"bnr10", {100, 100}, {}},
        MoveCase{"m+3,-3", {103, 97}, straightRun({100, 100}, {103, 97})},
        MoveCase{"m60,60", {60, 60}, straightRun({100, 100}, {60, 60})},
        MoveCase{"nm60,60", {100, 100}, straightRun({100, 100}, {60, 60})},
        MoveCase{"tar", {101, 100}, straightRun({100, 100}, {101, 100})}));

TEST_F(DrawCommandsTest, SpellingsOfColourAndScaleAgree) {
  // Both values are cleared before each spelling, so that one that is ignored can't pass on what
  // the spelling before it had set.
  for (const char* text : {"c15 s6", "C15S6", "C 1 5 S6"}) {
    s.drawColor = 0;
    s.pen.scale = 0;
    drawCommands(s, text);
    EXPECT_EQ(s.drawColor, 15) << text;
    EXPECT_EQ(s.pen.scale, 6) << text;
  }
}

// The distance is count * scale / 4, truncated toward zero: 3 at scale 6 is 18 / 4 = 4.5, so 4
// pixels, and -3 gives -4 rather than -5.
struct ScaleCase {
  int scale;
  int count;
  int pixels;
};

class ScaleTest : public DrawCommandsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, EachMoveIsTruncatedOnItsOwn) {
  const auto [scale, count, pixels] = GetParam();
  placePen(300, 100);
  // The product is taken in 16 bits: 200 * 255 = 51000 becomes 51000 - 65536 = -14536, and a
  // quarter of that is -3634, so the pen goes left instead of right.
  drawCommands(s, "s" + std::to_string(scale) + "r" + std::to_string(count));
  EXPECT_EQ(s.currentPoint, (Point{static_cast<int16_t>(300 + pixels), 100}));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest,
                         ::testing::Values(ScaleCase{6, 1, 1}, ScaleCase{6, 2, 3},
                                           ScaleCase{6, 3, 4}, ScaleCase{6, 4, 6},
                                           ScaleCase{6, 6, 9}, ScaleCase{6, 12, 18},
                                           ScaleCase{6, -3, -4}, ScaleCase{2, 1, 0},
                                           ScaleCase{2, 2, 1}, ScaleCase{2, 3, 1},
                                           ScaleCase{4, 7, 7}, ScaleCase{4, -3, -3},
                                           // 200 * 255 wraps to -14536 before the division
                                           ScaleCase{255, 200, -3634}));

// 3 * 6 / 4 = 4.5 is cut to 4 in both directions, so the same count up undoes the move down
// exactly.
TEST_F(DrawCommandsTest, ScaleSixDownThreeAndBack) {
  placePen(100, 100);
  drawCommands(s, "s6 d3");
  EXPECT_EQ(s.currentPoint, (Point{100, 104}));
  EXPECT_EQ(litPixels(s), straightRun({100, 100}, {100, 104}));
  drawCommands(s, "u3");  // the scale stays set from the call before
  EXPECT_EQ(s.currentPoint, (Point{100, 100}));
}

TEST_F(DrawCommandsTest, ScaleTwoLosesHalfPixelsForGood) {
  placePen(100, 100);
  drawCommands(s, "s2 u1");
  EXPECT_EQ(s.currentPoint, (Point{100, 100}));
  EXPECT_EQ(litPixels(s), (PixelSet{{100, 100}}));
  // Each u1 is 2 / 4 of a pixel, cut to 0 on its own. Without a rotation no remainder is kept, so
  // six of them don't add up to three pixels.
  drawCommands(s, "u1u1u1u1u1u1");
  EXPECT_EQ(s.currentPoint, (Point{100, 100}));
}

TEST_F(DrawCommandsTest, ButtonDetailR) {
  for (const char* scaleSetting : {"", "s4"}) {
    drawCommands(s, scaleSetting);
    // The pen is not placed here: setPixel has to leave the current point on its pixel and its
    // colour as the drawing colour, and the move that follows starts from both.
    setPixel(s, 50, 60, 8);
    drawCommands(s, "r");
    EXPECT_EQ(s.currentPoint, (Point{51, 60})) << scaleSetting;
    EXPECT_EQ(getPixel(s, 50, 60), 8);
    EXPECT_EQ(getPixel(s, 51, 60), 8);
    EXPECT_EQ(litPixels(s), (PixelSet{{50, 60}, {51, 60}}));
  }
}

TEST_F(DrawCommandsTest, ButtonDetailCorner) {
  drawCommands(s, "s4");
  setPixel(s, 50, 60, 8);
  // L without a count moves one pixel, so the path is (50, 60), (50, 77), (49, 77), (49, 61).
  drawCommands(s, "d17lu16");
  EXPECT_EQ(litPixels(s),
            joined({straightRun({50, 60}, {50, 77}), {{49, 77}}, straightRun({49, 77}, {49, 61})}));
  EXPECT_EQ(getPixel(s, 49, 61), 8);
  EXPECT_EQ(s.currentPoint, (Point{49, 61}));
}

TEST_F(DrawCommandsTest, RelativeMIsScaledAndOnlyTheFirstSignDecides) {
  placePen(100, 100);
  // 12 * 6 / 4 = 18 and -8 * 6 / 4 = -12, so the pen goes from (100, 100) to (118, 88).
  drawCommands(s, "s6 m+12,-8");
  EXPECT_EQ(s.currentPoint, (Point{118, 88}));
  drawCommands(s, "m-12,+8");
  EXPECT_EQ(s.currentPoint, (Point{100, 100}));
  // There is no sign before the first number, so both are page coordinates: the -8 is row -8 and
  // not a step up, and the scale of 6 leaves them alone.
  drawCommands(s, "m12,-8");
  EXPECT_EQ(s.currentPoint, (Point{12, -8}));
  // The line to the off-page point is clipped at the top edge.
  const PixelSet lit = litPixels(s);
  EXPECT_TRUE(lit.contains({100, 100}));
  EXPECT_TRUE(std::any_of(lit.begin(), lit.end(), [](auto p) { return p.second == 0; }));
}

TEST_F(DrawCommandsTest, PrefixesWaitAcrossNonMovesWithinOneCall) {
  const VariableResolver resolver = [](uint8_t, uint16_t) -> std::optional<VariableValue> {
    return std::string("c4");
  };
  placePen(100, 100);
  // After X come three bytes, a type code and the address with its low byte first. The B has to
  // outlast colour, scale, angle and a substring that holds no move.
  drawCommands(s, "b c4 s4 a0 ta0 X\x03\x01\x01 r4", &resolver);
  EXPECT_EQ(s.currentPoint, (Point{104, 100}));
  EXPECT_EQ(litPixels(s), PixelSet{});
}

TEST_F(DrawCommandsTest, PrefixesEndWithTheCall) {
  placePen(100, 100);
  // Had the B lived on, r2 would light nothing; had the N, d2 would end back at (102, 100).
  drawCommands(s, "b");
  drawCommands(s, "r2");
  drawCommands(s, "n");
  drawCommands(s, "d2");
  EXPECT_EQ(s.currentPoint, (Point{102, 102}));
  EXPECT_EQ(litPixels(s),
            joined({straightRun({100, 100}, {102, 100}), straightRun({102, 100}, {102, 102})}));
}

class CommandErrorTest : public DrawCommandsTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandErrorTest, IsAnIllegalFunctionCall) {
  EXPECT_EQ(errorOf([&] { drawCommands(s, GetParam()); }), ErrorCode::IllegalFunctionCall);
}

// Scale 0 and 256, and angles past 360 either way, lie just outside their ranges. A semicolon may
// not come first and a comma does not part commands. Five digits pass only where the string ends
// right after them, as "u12345" does among the accepted strings. The last two are variable
// references cut short, with two bytes of the three.
INSTANTIATE_TEST_SUITE_P(Malformed, CommandErrorTest,
                         ::testing::Values("s0", "s256", "s", "s-1", "c", "a", "a4", "a252", "tb",
                                           "t", "ta", "ta361", "ta-361", ";u4", "u4,r4", "u12345r",
                                           "u12345;", "b4", "q", "u-", "m", "m12", "m12,", "m+",
                                           "m12;8", "p", "p1", "p1,", "p1;2", "u=\x02\x01",
                                           "x\x03\x01"));

class CommandAcceptedTest : public DrawCommandsTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandAcceptedTest, RunsToTheEnd) {
  EXPECT_EQ(errorOf([&] { drawCommands(s, GetParam()); }), std::nullopt);
}

// "a259" passes because its low eight bits are 3, the last quarter turn, whereas 252 has nothing
// to drop and is refused.
INSTANTIATE_TEST_SUITE_P(EdgesOfTheRanges, CommandAcceptedTest,
                         ::testing::Values("s255", "s1", "a3", "a259", "ta360", "ta-360", "u12345",
                                           "u4;r4", "c-1", "c32767", "m1,2;", "m-1,-2"));

TEST_F(DrawCommandsTest, AFaultKeepsWhatCameBefore) {
  placePen(100, 100);
  // The comma is the fault. At scale 6, r2 and d2 each move 3 pixels and are not taken back, and
  // r9 is never reached.
  EXPECT_EQ(errorOf([&] { drawCommands(s, "c4 s6 r2 d2 b ,r9"); }), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(s.drawColor, 4);
  EXPECT_EQ(s.pen.scale, 6);
  EXPECT_EQ(s.currentPoint, (Point{103, 103}));
  EXPECT_EQ(litPixels(s),
            joined({straightRun({100, 100}, {103, 100}), straightRun({103, 100}, {103, 103})}));
  EXPECT_EQ(getPixel(s, 103, 103), 4);
  EXPECT_TRUE(s.pen.blind);  // read before the fault, pending until the next call
}

TEST_F(DrawCommandsTest, NeedsTheCardMode) {
  // A new surface on which setCardScreen has not been called is not in the card mode.
  const auto textMode = std::make_unique<Surface>();
  EXPECT_EQ(errorOf([&] { drawCommands(*textMode, "r"); }), ErrorCode::IllegalFunctionCall);
}

TEST_F(DrawCommandsTest, ColourUsesTheLowEightBits) {
  // The low eight bits are taken first and then held to 15: 260 gives 4, 20 gives 15, and -1
  // becomes 255 and so 15.
  const std::map<std::string, uint8_t> cases{
      {"c4", 4}, {"c20", 15}, {"c256", 0}, {"c260", 4}, {"c-1", 15}};
  for (const auto& [text, colour] : cases) {
    drawCommands(s, text);
    EXPECT_EQ(s.drawColor, colour) << text;
  }
}

// At 90 degrees the y offset of R is -0.73046875 per unit and the x offset of U is -1/0.73046875
// per unit; the pen starts half a pixel into its pixel.
TEST_F(DrawCommandsTest, QuarterTurnCounterclockwise) {
  for (const char* turn : {"ta90", "a1"}) {
    // The rotation outlives a call, so without the reset "a1" would start from the turn that
    // "ta90" left behind.
    resetDrawPen(s);
    placePen(300, 175);
    drawCommands(s, std::string(turn) + " r100");
    // From the middle of the pixel, 175.5 - 73.05 = 102.45, which is row 102.
    EXPECT_EQ(s.currentPoint, (Point{300, 102})) << turn;  // up 73.05
    placePen(300, 175);
    drawCommands(s, "u100");
    // 300.5 - 136.9 = 163.6, which is column 163.
    EXPECT_EQ(s.currentPoint, (Point{163, 175})) << turn;  // left 136.9
  }
}

TEST_F(DrawCommandsTest, SubPixelFractionsCarry) {
  placePen(300, 175);
  std::string hundredSteps = "ta90";
  // One step is 0.73046875 * 256 = 187 parts of 256. A hundred of them are 18700 parts, or 73.05
  // pixels, the same as one long move only because the fraction is carried from step to step.
  for (int i = 0; i < 100; ++i) hundredSteps += "r1";
  drawCommands(s, hundredSteps);
  EXPECT_EQ(s.currentPoint, (Point{300, 102}));  // as far as one r100
  EXPECT_EQ(litPixels(s), straightRun({300, 175}, {300, 102}));
}

// At 30 degrees sin is 0.5 in single precision, so kv is -0.365234375 and R3 has a y offset of
// -280.5/256 exactly, which rounds to the even -280. Sixteen of them from the half-pixel start
// come to exactly -17 pixels; rounding the halves away from zero (or down) would give -18.
TEST_F(DrawCommandsTest, HalvesOfTheFixedPointRoundToEven) {
  placePen(300, 175);
  std::string steps = "ta30";
  for (int i = 0; i < 16; ++i) steps += "r3";
  drawCommands(s, steps);
  // 16 * 280 / 256 = 17.5 pixels, and 175.5 - 17.5 is exactly 158. A single part more would fall
  // into row 157, which makes the start and the count right for catching wrong rounding.
  EXPECT_EQ(s.currentPoint.y, 175 - 17);
}

TEST_F(DrawCommandsTest, OtherAngles) {
  struct Case {
    const char* text;
    Point end;
  };
  // A counts quarter turns and TA degrees, so a3 and ta-90 must agree: 175.5 + 73.05 = 248.55, row
  // 248. A half turn reverses the move without changing its length.
  for (const auto& [text, end] : {Case{"ta-90 r100", {300, 248}}, Case{"a3 r100", {300, 248}},
                                  Case{"a2 r10", {290, 175}}, Case{"ta180 d10", {300, 165}}}) {
    resetDrawPen(s);
    placePen(300, 175);
    drawCommands(s, text);
    EXPECT_EQ(s.currentPoint, end) << text;
  }
}

TEST_F(DrawCommandsTest, RotationStaysUntilThePenIsReset) {
  drawCommands(s, "ta90");
  placePen(300, 175);
  drawCommands(s, "r100");
  EXPECT_EQ(s.currentPoint, (Point{300, 102}));
  // Clearing resets the pen along with the page: the rotation is gone and the point is back at the
  // centre, (320, 175), from which r100 runs straight to 420.
  clearScreen(s);
  drawCommands(s, "r100");
  EXPECT_EQ(s.currentPoint, (Point{420, 175}));
}

TEST_F(DrawCommandsTest, AbsoluteMIsNeitherScaledNorRotated) {
  placePen(300, 175);
  drawCommands(s, "s6 ta45 bm10,20");
  EXPECT_EQ(s.currentPoint, (Point{10, 20}));
  // An absolute move puts the pen back in the middle of its pixel, 128 parts of 256, so no
  // fraction from before it carries over.
  EXPECT_EQ(s.pen.fractionX, 128);
  EXPECT_EQ(s.pen.fractionY, 128);
}

TEST_F(DrawCommandsTest, AngleZeroKeepsTheRotatedPathAndItsPixels) {
  const std::string glyph(*glyphFor('M'));
  placePen(100, 100);
  drawCommands(s, "s6" + glyph);
  const PixelSet unrotated = litPixels(s);
  for (const char* zero : {"a0", "ta0"}) {
    // The second glyph needs a surface of its own, because pixels left by the first would hide any
    // that are missing.
    auto other = test_support::cardSurface();
    placeCurrentPoint(*other, Point{100, 100});
    drawCommands(*other, std::string("s6") + zero + glyph);
    // Angle 0 must still set a rotation; otherwise both glyphs would take the plain path and the
    // comparison would prove nothing.
    ASSERT_TRUE(other->pen.rotation.has_value());
    EXPECT_EQ(litPixels(*other), unrotated) << zero;
  }
}

// Variables of the caller: 1 an integer, 2 a single, 3 a double, 4 a string under any type
// code; 10.. a chain of
// strings, each moving right and calling the next, the last at 10 + chainLength - 1.
class VariableTest : public DrawCommandsTest {
 protected:
  // Built from a list of characters and not from a literal, because the high byte of a small
  // address is zero and would end a C string: ref(2, 1) is the bytes 2, 1, 0.
  static std::string ref(uint8_t type, uint16_t address) {
    return {static_cast<char>(type), static_cast<char>(address & 0xFF),
            static_cast<char>(address >> 8)};
  }
  // The resolver reads this through `this` when it is called, so a test may set it after the
  // fixture is made.
  uint16_t chainLength = 1;
  const VariableResolver resolver = [this](uint8_t type,
                                           uint16_t address) -> std::optional<VariableValue> {
    if (address == 1 && type == 2) return int16_t{7};
    if (address == 2 && type == 4) return 2.5f;
    if (address == 3 && type == 8) return 3.5;
    if (address == 4) return std::string("r4");  // whatever the type code says
    if (address >= 10 && type == 3) {
      // With chainLength 3, addresses 10 and 11 give "r1" and a call of the next one, and 12 gives
      // a plain "r1", which makes three pixels in all.
      const uint16_t last = static_cast<uint16_t>(10 + chainLength - 1);
      return address < last ? "r1X" + ref(3, static_cast<uint16_t>(address + 1)) : "r1";
    }
    return std::nullopt;
  };
};

TEST_F(VariableTest, NumbersFromVariablesRoundToEven) {
  struct Case {
    std::string text;
    Point end;
  };
  // 2.5 goes to 2 and 3.5 to 4, both to the even neighbour. "=" is no sign, so the M moves to the
  // point (7, 7) itself.
  for (const auto& [text, end] :
       {Case{"u=" + ref(2, 1), {100, 93}}, Case{"r=" + ref(4, 2), {102, 100}},
        Case{"r=" + ref(8, 3), {104, 100}}, Case{"m=" + ref(2, 1) + ",=" + ref(2, 1), {7, 7}}}) {
    placePen(100, 100);
    drawCommands(s, text, &resolver);
    EXPECT_EQ(s.currentPoint, end) << text;
  }
}

TEST_F(VariableTest, SubstringSharesPenAndPrefixes) {
  placePen(100, 100);
  drawCommands(s, "X" + ref(3, 4) + "d4", &resolver);
  EXPECT_EQ(s.currentPoint, (Point{104, 104}));
  // The first move inside the substring uses up the B: r4 is dark up to (108, 104), and the d4
  // after the X draws again.
  drawCommands(s, "bX" + ref(3, 4) + "d4", &resolver);
  EXPECT_EQ(s.currentPoint, (Point{108, 108}));
  EXPECT_FALSE(litPixels(s).contains({106, 104}));
  EXPECT_TRUE(litPixels(s).contains({108, 106}));
}

TEST_F(VariableTest, WrongKindsOfReference) {
  struct Case {
    std::string text;
    ErrorCode error;
  };
  // A known type of the wrong kind is a type mismatch. Type 9 is refused as illegal although the
  // resolver would answer for address 4 under any type, and so is an address for which it returns
  // nothing.
  for (const Case& c : {Case{"X" + ref(2, 1), ErrorCode::TypeMismatch},
                        Case{"r=" + ref(3, 4), ErrorCode::TypeMismatch},
                        Case{"X" + ref(9, 4), ErrorCode::IllegalFunctionCall},
                        Case{"r=" + ref(2, 99), ErrorCode::IllegalFunctionCall}}) {
    EXPECT_EQ(errorOf([&] { drawCommands(s, c.text, &resolver); }), c.error) << c.text;
  }
}

TEST_F(VariableTest, WithoutAResolverReferencesAreIllegal) {
  for (const std::string& text : {"X" + ref(3, 4), "r=" + ref(2, 1)}) {
    EXPECT_EQ(errorOf([&] { drawCommands(s, text); }), ErrorCode::IllegalFunctionCall);
  }
}

TEST_F(VariableTest, SubstringsNestUpToTheLimit) {
  chainLength = MAX_DRAW_NESTING;
  placePen(100, 100);
  // The X in the outer string opens the first level, so MAX_DRAW_NESTING strings run, each moving
  // right by one pixel.
  drawCommands(s, "X" + ref(3, 10), &resolver);
  EXPECT_EQ(s.currentPoint.x, 100 + MAX_DRAW_NESTING);

  chainLength = MAX_DRAW_NESTING + 1;
  placePen(100, 100);
  EXPECT_EQ(errorOf([&] { drawCommands(s, "X" + ref(3, 10), &resolver); }),
            ErrorCode::OutOfStackSpace);
  EXPECT_EQ(s.currentPoint.x, 100 + MAX_DRAW_NESTING);  // every level before the fault drew
}

TEST_F(VariableTest, SelfReferenceEndsOutOfStackSpace) {
  // The string calls itself without end, so only the nesting limit can stop it, and it must do so
  // as an ordinary error code.
  const VariableResolver loop = [](uint8_t, uint16_t) -> std::optional<VariableValue> {
    return "r1X" + ref(3, 1);
  };
  EXPECT_EQ(errorOf([&] { drawCommands(s, "X" + ref(3, 1), &loop); }), ErrorCode::OutOfStackSpace);
}

class PaintTest : public DrawCommandsTest {
 protected:
  // Leaves a closed box with corners (100, 100) and (110, 110) in colour 15, and the pen moved
  // inside it without drawing, ready for P to fill from there.
  void SetUp() override {
    placePen(100, 100);
    drawCommands(s, "r10d10l10u10 bm105,105");
  }
};

TEST_F(PaintTest, FillsUpToTheBorderAndKeepsThePosition) {
  // P takes the fill colour and then the border colour, and the fill colour stays behind as the
  // drawing colour.
  drawCommands(s, "p4,15");
  EXPECT_EQ(s.currentPoint, (Point{105, 105}));
  EXPECT_EQ(s.drawColor, 4);
  for (int16_t y = 101; y <= 109; ++y) {
    for (int16_t x = 101; x <= 109; ++x) ASSERT_EQ(getPixel(s, x, y), 4) << x << "," << y;
  }
  EXPECT_EQ(getPixel(s, 100, 105), 15);
  // The first column outside the box; it would turn 4 if the fill leaked through the border.
  EXPECT_EQ(getPixel(s, 111, 105), 0);
  EXPECT_EQ(getPixel(s, 99, 99), 0);
}

TEST_F(PaintTest, ColoursAreClampedAndAnOffPagePenFillsNothing) {
  drawCommands(s, "p260,271");  // 4 and 15 in the low 8 bits
  EXPECT_EQ(getPixel(s, 105, 105), 4);
  EXPECT_EQ(getPixel(s, 111, 105), 0);
  const PixelSet before = litPixels(s);
  placePen(-5, 105);  // a "-" would make the M relative
  drawCommands(s, "p2,15");
  // The colour is taken over even though there is nothing on the page to fill.
  EXPECT_EQ(s.drawColor, 2);
  EXPECT_EQ(s.currentPoint, (Point{-5, 105}));
  EXPECT_EQ(litPixels(s), before);
}

}  // namespace
}  // namespace xmas
