/*
 * Checks how command text is read character by character: blanks skipped, letters folded to upper
 * case, numbers parsed with their signs, terminators and 16-bit wrap. Most cases read a number
 * first and then fetch one character, which shows exactly where the number stopped. Failing input
 * is checked by the number of the CardError it throws. The last tests cover values looked up
 * through a resolver and substrings stacked on top of the text being read.
 */
#include "scanner/command_scanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/errors.h"

namespace xmas {
namespace {

// Gives -1 when nothing is thrown, so a missing error can't pass for an expected one; exceptions
// other than CardError go through and fail the test.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CardError& e) {
    return e.number();
  }
  return -1;
}

struct NumberCase {
  std::string text;
  std::optional<int16_t> value;  // nullopt: the command has no number
  std::optional<char> next;      // what the scanner gives after the number
};

class ScannerNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ScannerNumberTest, ReadsTheNumberAndLeavesTheRest) {
  const NumberCase& c = GetParam();
  CommandScanner s(c.text);
  EXPECT_EQ(s.readOptionalNumber(), c.value);
  EXPECT_EQ(s.fetch(), c.next);
}

// Only the end of the text or a letter means no number; other characters, such as a comma, give 0.
// One semicolon after the number is consumed, a second is left. Values wrap to 16 bits: 99999 - 2
// * 65536 = -31073.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScannerNumberTest,
    ::testing::Values(
        NumberCase{"140", 140, std::nullopt},
        NumberCase{"1 4 0", 140, std::nullopt},  // blanks inside numbers
        NumberCase{"\t1\t4 0 x", 140, 'X'}, NumberCase{"", std::nullopt, std::nullopt},
        NumberCase{"  c4", std::nullopt, 'C'},  // a letter is put back
        NumberCase{"--5", 5, std::nullopt}, NumberCase{"-5", -5, std::nullopt},
        NumberCase{"+ - +5", -5, std::nullopt},
        NumberCase{"-c", 0, 'C'},  // digits from the letter: none
        NumberCase{"5;c", 5, 'C'}, NumberCase{"5 ; ;", 5, ';'}, NumberCase{"5,c", 5, ','},
        NumberCase{";", 0, std::nullopt}, NumberCase{",", 0, ','}, NumberCase{"!", 0, '!'},
        NumberCase{"65535", -1, std::nullopt}, NumberCase{"65536", 0, std::nullopt},
        NumberCase{"99999", -31073, std::nullopt}, NumberCase{"00001", 1, std::nullopt},
        NumberCase{"12345 \t ", 12345, std::nullopt}, NumberCase{"-32768", -32768, std::nullopt}));

TEST(CommandScanner, AFifthDigitMayOnlyBeFollowedByTheEnd) {
  // Leading zeros count as digits and blanks do not, so 000001 fails at its sixth digit, and even
  // the semicolon that may end a shorter number is an error here.
  for (const char* text : {"000001", "12345;", "12345,", "12345 c", "1234 5 x"}) {
    CommandScanner s(text);
    EXPECT_EQ(errorOf([&] { s.readOptionalNumber(); }), 5) << text;
  }
}

TEST(CommandScanner, ASignMustNotEndTheString) {
  // Blanks after the sign don't help, while a sign before a letter is accepted and reads as 0.
  for (const char* text : {"-", "+", "- -  "}) {
    CommandScanner s(text);
    EXPECT_EQ(errorOf([&] { s.readOptionalNumber(); }), 5) << text;
  }
}

TEST(CommandScanner, AMillionChainedSignsReadWithoutRecursion) {
  // Each minus flips the sign, so an even count leaves 7 positive.
  const std::string text = std::string(1'000'000, '-') + "7";
  CommandScanner s(text);
  EXPECT_EQ(s.readOptionalNumber(), 7);
}

TEST(CommandScanner, FetchSkipsBlanksAndFoldsLetters) {
  // The brace comes right after z in ASCII and \xE9 lies beyond it, so both show that folding
  // stops at the letters.
  CommandScanner s(" \ta\t b{ \xE9");
  EXPECT_EQ(s.fetch(), 'A');
  EXPECT_EQ(s.fetch(), 'B');
  EXPECT_EQ(s.fetch(), '{');
  EXPECT_EQ(s.fetch(), '\xE9');
  EXPECT_EQ(s.fetch(), std::nullopt);
}

TEST(CommandScanner, DigitsConsumeASemicolonAndPutOtherCharactersBack) {
  CommandScanner s("16;.");
  const CommandScanner::Digits d = s.readDigits();
  EXPECT_EQ(d.value, 16);
  EXPECT_EQ(d.digits, 2);
  EXPECT_EQ(s.fetch(), '.');
  CommandScanner none("+3");
  EXPECT_EQ(none.readDigits().digits, 0);  // no signs in a note's length
  EXPECT_EQ(none.fetch(), '+');
}

TEST(CommandScanner, ReferencesNeedAResolverAndThreeBytes) {
  // A reference is an equals sign, a type byte and an address, low byte first: here type 2 at
  // 0x0010. The zero byte is appended separately because the explicit length covers just the first
  // three bytes.
  const std::string ref = std::string("=\x02\x10", 3) + '\0';
  CommandScanner without(ref);
  EXPECT_EQ(errorOf([&] { without.readOptionalNumber(); }), 5);

  const VariableResolver resolver = [](uint8_t type, uint16_t address) {
    std::optional<VariableValue> v;
    if (type == 2 && address == 0x0010) v = int16_t{-9};
    if (type == 4 && address == 0x0201) v = 2.6f;
    if (type == 3) v = std::string("abc");
    return v;
  };
  // The scanner reads the caller's text in place, so each text outlives its scanner.
  struct Case {
    std::string text;
    std::optional<int16_t> value;  // nullopt: the error below
    int error;
  };
  // A string value gives error 13; an address or type the resolver doesn't know, or a reference
  // cut short, gives 5. A sign applies to the looked-up value too.
  for (const Case& c : {Case{ref, -9, 0}, Case{"-" + ref, 9, 0},
                        Case{std::string("=\x04\x01\x02", 4), 3, 0},  // a real, rounded
                        Case{std::string("=\x03\x01\x02", 4), std::nullopt, 13},
                        Case{std::string("=\x02\x11\x00", 4), std::nullopt, 5},  // unknown
                        Case{std::string("=\x09\x10\x00", 4), std::nullopt, 5},
                        Case{std::string("=\x02\x10", 3), std::nullopt, 5}}) {
    CommandScanner s(c.text, &resolver);
    if (c.value) {
      EXPECT_EQ(s.readOptionalNumber(), c.value);
    } else {
      EXPECT_EQ(errorOf([&] { s.readOptionalNumber(); }), c.error);
    }
  }
}

TEST(CommandScanner, SubstringsAreReadInPlaceAndDroppedWhenDone) {
  CommandScanner s("ab");
  EXPECT_EQ(s.fetch(), 'A');
  // The blank after the x matters: it is still unread once X is fetched, yet the substring must
  // count as exhausted.
  s.pushSubstring("x ");
  EXPECT_EQ(s.depth(), 2u);
  ASSERT_TRUE(s.nextCommandAvailable());
  // The mark is taken and restored while the same substring is on top, so the reset only moves the
  // position back to before the x.
  const CommandScanner::Mark m = s.mark();
  EXPECT_EQ(s.fetch(), 'X');
  s.reset(m);
  EXPECT_EQ(s.fetch(), 'X');
  ASSERT_TRUE(s.nextCommandAvailable());  // the exhausted substring gives way to its parent
  EXPECT_EQ(s.depth(), 1u);
  EXPECT_EQ(s.fetch(), 'B');
  EXPECT_FALSE(s.nextCommandAvailable());
}

}  // namespace
}  // namespace xmas
