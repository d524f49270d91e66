/*
 * Reads characters, numbers and variable references from a stack of strings, the innermost on top.
 * Fetching stays within the top string; finished substrings are dropped when the caller asks
 * whether another command is available. Number reading is built on fetch and a single level of
 * put-back, while references take their bytes raw. Malformed input is raised as an error.
 */
#include "scanner/command_scanner.h"

#include "arithmetic/numbers.h"
#include "arithmetic/wrap16.h"
#include "common/errors.h"

namespace xmas {

namespace {
constexpr int MAX_DIGITS = 5;
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

CommandScanner::CommandScanner(std::string_view text, const VariableResolver* resolver)
    : resolver_(resolver) {
  frames_.push_back(Frame{text, 0});
}

std::optional<char> CommandScanner::fetch() {
  Frame& f = top();
  while (f.position < f.text.size() && isBlank(f.text[f.position])) ++f.position;
  if (f.position >= f.text.size()) {
    // Recorded at the end too, so a putBack after a failed fetch leaves the position at the end.
    lastFetchStart_ = f.position;
    return std::nullopt;
  }
  lastFetchStart_ = f.position;
  char c = f.text[f.position++];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

void CommandScanner::putBack() {
  // The saved position belongs to the string last fetched from, so putBack must come before any
  // push or pop.
  top().position = lastFetchStart_;
}

bool CommandScanner::nextCommandAvailable() {
  for (;;) {
    Frame& f = top();
    while (f.position < f.text.size() && isBlank(f.text[f.position])) ++f.position;
    if (f.position < f.text.size()) return true;
    if (frames_.size() == 1) return false;
    // The outermost string has no entry in substrings_, so that holds one fewer than frames_ and
    // both are popped together.
    frames_.pop_back();
    substrings_.pop_back();
  }
}

CommandScanner::Mark CommandScanner::mark() const {
  return Mark{frames_.size(), top().position};
}

// Drops strings pushed since the mark but cannot bring back popped ones, so the marked string must
// still be on the stack.
void CommandScanner::reset(Mark m) {
  while (frames_.size() > m.depth) {
    frames_.pop_back();
    substrings_.pop_back();
  }
  top().position = m.position;
}

std::optional<int16_t> CommandScanner::readOptionalNumber() {
  const std::optional<char> c = fetch();
  if (!c) return std::nullopt;
  if (*c >= 'A' && *c <= 'Z') {
    putBack();
    return std::nullopt;
  }
  // Any other character counts as a number: for "," the digits reader puts it back and the result
  // is 0.
  return readNumberFrom(*c);
}

int16_t CommandScanner::readNumberFrom(char c) {
  // Signs chain ("--5" is 5); counted in a loop, since a string may hold thousands of them.
  bool negate = false;
  while (c == '+' || c == '-') {
    if (c == '-') negate = !negate;
    const std::optional<char> next = fetch();
    // A sign with nothing after it is an error, unlike a command letter with nothing after it.
    if (!next) raise(ErrorCode::IllegalFunctionCall);
    c = *next;
  }
  const int16_t value = c == '=' ? referencedNumber() : digitsFrom(c).value;
  return negate ? neg16(value) : value;
}

int16_t CommandScanner::referencedNumber() {
  const VariableValue value = readReference();
  if (const auto* i = std::get_if<int16_t>(&value)) return *i;
  if (const auto* f = std::get_if<float>(&value)) return roundToInteger(*f);
  if (const auto* d = std::get_if<double>(&value)) return roundToInteger(*d);
  // Only a string value gets here.
  raise(ErrorCode::TypeMismatch);
}

CommandScanner::Digits CommandScanner::readDigits() {
  return digitsFrom(fetch());
}

CommandScanner::Digits CommandScanner::digitsFrom(std::optional<char> c) {
  Digits d;
  uint16_t value = 0;
  while (c) {
    // After a fifth digit only the end of the string may follow.
    if (d.digits == MAX_DIGITS) raise(ErrorCode::IllegalFunctionCall);
    if (*c == ';') break;  // ends the number and is consumed
    if (!isDigit(*c)) {    // "," and every other character are put back
      putBack();
      break;
    }
    // Wraps at 16 bits: "70000" becomes 4464, and "65535" ends up as -1 once made signed.
    value = static_cast<uint16_t>(value * 10u + static_cast<uint16_t>(*c - '0'));
    ++d.digits;
    c = fetch();
  }
  d.value = static_cast<int16_t>(value);
  return d;
}

VariableValue CommandScanner::readReference() {
  // Reads past fetch on purpose: a type or address byte may happen to equal a blank or a
  // lower-case letter, which fetch would skip or fold.
  Frame& f = top();
  if (f.text.size() - f.position < 3) raise(ErrorCode::IllegalFunctionCall);
  const auto type = static_cast<uint8_t>(f.text[f.position]);
  // Low byte first: 0x34, 0x12 is address 0x1234.
  const auto address = static_cast<uint16_t>(static_cast<uint8_t>(f.text[f.position + 1]) |
                                             static_cast<uint8_t>(f.text[f.position + 2]) << 8);
  f.position += 3;
  if (type > 8 || resolver_ == nullptr || !*resolver_) raise(ErrorCode::IllegalFunctionCall);
  std::optional<VariableValue> value = (*resolver_)(type, address);
  if (!value) raise(ErrorCode::IllegalFunctionCall);
  return std::move(*value);
}

void CommandScanner::pushSubstring(std::string text) {
  substrings_.push_back(std::move(text));
  // The frame only views the stored string. A short string may keep its characters inside the
  // object itself, so the container must not move its elements when it grows.
  frames_.push_back(Frame{substrings_.back(), 0});
}

}  // namespace xmas
