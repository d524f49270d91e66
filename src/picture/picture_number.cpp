#include "picture/picture_number.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace xmas {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
int octalDigit(char c) {
  return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Digits after "&H" or "&O"; blanks end the number like any other character.
double parseRadix(std::string_view digits, int radix, int (*digitValue)(char)) {
  // Saturating well above FFFF keeps the overflow without an unbounded accumulator.
  constexpr double CEILING = 1e9;
  double value = 0;
  for (const char c : digits) {
    const int d = digitValue(c);
    if (d < 0) break;
    value = std::min(value * radix + d, CEILING);
  }
  return value > 0xFFFF ? value : value > 0x7FFF ? value - 65536 : value;
}

// The decimal form with its blanks removed, in a shape from_chars reads; the exponent's
// letter becomes 'e'. The decimal magnitude (power of ten of the leading digit) is kept for
// telling overflow from underflow when the value is beyond double range.
struct DecimalText {
  std::string text;
  bool negative = false;
  long magnitude = 0;
  bool nonZero = false;
};

DecimalText collectDecimal(std::string_view s) {
  DecimalText d;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && isBlank(s[i])) ++i;
  };
  skipBlanks();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    d.negative = s[i] == '-';
    ++i;
  }
  bool point = false;
  bool anyDigit = false;
  long integerDigits = 0;  // significant digits before the point
  long leadingZeros = 0;   // zeros after the point before the first significant digit
  for (;; ++i) {
    skipBlanks();
    if (i >= s.size()) break;
    const char c = s[i];
    if (isDigit(c)) {
      anyDigit = true;
      if (c != '0') d.nonZero = true;
      if (!point && d.nonZero) ++integerDigits;
      if (point && !d.nonZero) ++leadingZeros;
      d.text += c;
    } else if (c == '.' && !point) {
      point = true;
      d.text += '.';
    } else {
      break;
    }
  }
  if (!anyDigit) {
    d.text.clear();
    return d;
  }
  long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    skipBlanks();
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negativeExponent = s[i] == '-';
      ++i;
    }
    for (;; ++i) {
      skipBlanks();
      if (i >= s.size() || !isDigit(s[i])) break;
      if (exponent < 1000000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
    d.text += 'e';
    d.text += std::to_string(exponent);
  }
  d.magnitude = exponent + (integerDigits > 0 ? integerDigits - 1 : -leadingZeros - 1);
  return d;
}

double parseDecimal(std::string_view s) {
  const DecimalText d = collectDecimal(s);
  if (d.text.empty() || !d.nonZero) return 0;
  double value = 0;
  bool outOfRange = false;
#if defined(__cpp_lib_to_chars)
  const auto [end, error] = std::from_chars(d.text.data(), d.text.data() + d.text.size(), value);
  (void)end;
  outOfRange = error == std::errc::result_out_of_range;
#else
  // The browser build's library reads no floating-point text with from_chars; its strtod reads
  // the same digits, in the only locale the card ever has.
  errno = 0;
  value = std::strtod(d.text.c_str(), nullptr);
  outOfRange = errno == ERANGE;
#endif
  if (outOfRange) value = d.magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  // The card's reals are single precision: a value too large for a float becomes infinite.
  const float single = value > std::numeric_limits<float>::max()
                           ? std::numeric_limits<float>::infinity()
                           : static_cast<float>(value);
  return d.negative ? -double{single} : double{single};
}

}  // namespace

double parseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i >= text.size() || text[i] != '&') return parseDecimal(text.substr(i));
  const std::string_view rest = text.substr(i + 1);
  if (!rest.empty() && rest[0] == 'H') return parseRadix(rest.substr(1), 16, hexDigit);
  if (!rest.empty() && rest[0] == 'O') return parseRadix(rest.substr(1), 8, octalDigit);
  return parseRadix(rest, 8, octalDigit);
}

}  // namespace xmas
