/*
 * Turns script text into a list of input events sorted by time. readInputScript collects the bytes
 * through the polling reader and hands them to parseInputScript, which cuts them at newlines and
 * gives each line to a LineParser that appends to one shared vector. A line may add no event, one
 * or several, and the first bad line ends the parse with a UsageError. The sort comes last,
 * because lines may stand in any order and a click adds an event later than its own line's time.
 */
#include "io/input_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <stdexcept>

#include "common/errors.h"
#include "io/input_file.h"
#include "machine/machine_shape.h"
#include "machine/pc_keys.h"

namespace xmas {

namespace {

constexpr int64_t CLICK_RELEASE_MS = 50;

UsageError scriptTooLong(std::string_view name) {
  return UsageError(std::string(name) + " is longer than the limit of 1 MiB");
}

// Carriage return counts as a blank, so lines ending in CR LF, cut only at the LF, parse like the
// others.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The words of a line up to a comment, and where each begins (for `type`).
struct Words {
  std::vector<std::string_view> words;
  std::vector<size_t> starts;
  size_t end = 0;  // where the line's content ends (a comment or the line's end)
};

// A '#' is looked for only where a word would begin: "a#b" stays one word, while "a #b" ends the
// content at index 2.
Words splitWords(std::string_view line) {
  Words w;
  size_t i = 0;
  w.end = line.size();
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    if (line[i] == '#') {
      w.end = i;
      break;
    }
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    w.words.push_back(line.substr(start, i - start));
    w.starts.push_back(start);
  }
  return w;
}

// A token for an error message, in double quotes: at most its first 40 characters, then "...",
// with control characters, bytes from 127, quotes and backslashes escaped, so that a long or
// binary token cannot flood or garble the message.
std::string quoted(std::string_view text) {
  constexpr size_t MOST = 40;
  std::string out = "\"";
  for (const char c : text.substr(0, MOST)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127 || c == '"' || c == '\\') {
      static constexpr char HEX[] = "0123456789abcdef";
      out += c == '"'    ? "\\\""
             : c == '\\' ? "\\\\"
                         : std::string{'\\', 'x', HEX[byte >> 4], HEX[byte & 15]};
    } else {
      out += c;
    }
  }
  out += '"';
  if (text.size() > MOST) out += "...";
  return out;
}

// The whole text must be the number: "12x", "+5" and values past the range of int give nullopt,
// while "-5" parses and is left to the caller to refuse.
std::optional<int> parseInt(std::string_view text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

class LineParser {
 public:
  LineParser(std::string_view name, int number, std::string_view line)
      : name_(name), number_(number), line_(line), w_(splitWords(line)) {}

  void parseInto(std::vector<ScriptEvent>& out) {
    if (w_.words.empty()) return;
    const auto time = parseSeconds(w_.words[0]);
    if (!time) fail("bad time " + quoted(w_.words[0]) + " (seconds, as 1.5)");
    if (w_.words.size() < 2) fail("an action must follow the time");
    ScriptEvent e;
    e.milliseconds = *time;
    const std::string_view action = w_.words[1];
    if (action == "move" || action == "click") {
      wantArguments(2);
      e.action = ScriptAction::Move;
      e.x = coordinate(w_.words[2], PAGE_WIDTH);
      e.y = coordinate(w_.words[3], PAGE_HEIGHT);
      out.push_back(e);
      if (action == "click") {
        // A click at 2 s makes three events: move and down at 2000 ms, up at 2050 ms. The copies
        // made by button() keep the position.
        out.push_back(button(e, ScriptAction::ButtonDown, 0));
        ScriptEvent up = button(e, ScriptAction::ButtonUp, 0);
        up.milliseconds += CLICK_RELEASE_MS;
        out.push_back(up);
      }
    } else if (action == "down" || action == "up") {
      wantArguments(1);
      const std::string_view which = w_.words[2];
      if (which != "left" && which != "right") fail("the button is left or right");
      out.push_back(button(e, action == "down" ? ScriptAction::ButtonDown : ScriptAction::ButtonUp,
                           which == "left" ? 0 : 1));
    } else if (action == "key") {
      wantArguments(1);
      const auto key = keyResult(w_.words[2]);
      if (!key) fail("unknown key " + quoted(w_.words[2]));
      e.action = ScriptAction::Key;
      e.key = *key;
      out.push_back(e);
    } else if (action == "type") {
      if (w_.words.size() < 3) fail("type wants the text to type");
      // Cut from the line itself and not joined from the words, so blanks inside the text survive:
      // "type a  b # x" gives the keys a, space, space, b. The blanks before the comment are
      // dropped below.
      std::string_view text = line_.substr(w_.starts[2], w_.end - w_.starts[2]);
      while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
      e.action = ScriptAction::Key;
      for (const char c : text) {
        e.key = std::string(1, c);
        out.push_back(e);
      }
    } else if (action == "close") {
      wantArguments(0);
      e.action = ScriptAction::Close;
      out.push_back(e);
    } else {
      fail("unknown action " + quoted(action) + " (move, down, up, key, click, type, close)");
    }
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw UsageError(std::string(name_) + ":" + std::to_string(number_) + ": " + why);
  }

  void wantArguments(size_t n) const {
    // The time and the action are the first two words. This check must run before words[2] or
    // words[3] is read.
    if (w_.words.size() != n + 2)
      fail(std::string(w_.words[1]) + " takes " + std::to_string(n) + " argument" +
           (n == 1 ? "" : "s"));
  }

  int coordinate(std::string_view text, int limit) const {
    const auto v = parseInt(text);
    if (!v || *v < 0 || *v >= limit)
      fail("bad coordinate " + quoted(text) + " (0.." + std::to_string(limit - 1) + ")");
    return *v;
  }

  static ScriptEvent button(ScriptEvent e, ScriptAction action, int which) {
    e.action = action;
    e.button = which;
    return e;
  }

  std::string_view name_;
  int number_;
  std::string_view line_;
  Words w_;
};

}  // namespace

// Works on the digits and not through a double, so no binary rounding enters. "1.2345" gives 1000
// + 200 + 30 + 4 = 1234, and the fourth digit, 5, makes it 1235; later digits are checked but do
// not count. Both ".5" and "1." are refused.
std::optional<int64_t> parseSeconds(std::string_view text) {
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Twelve digits at most keep the product with 1000 below 10^15, well inside int64_t, so neither
  // from_chars nor the multiplication below can overflow.
  if (whole.empty() || whole.size() > 12 || !digits(whole) || !digits(fraction)) {
    return std::nullopt;
  }
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  int64_t ms = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), ms);
  ms *= 1000;
  // Decimal digits exactly: the first three are milliseconds, the fourth rounds.
  int64_t scale = 100;
  for (size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10)
    ms += (fraction[i] - '0') * scale;
  if (fraction.size() > 3 && fraction[3] >= '5') ++ms;
  return ms;
}

std::optional<std::string> keyResult(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    // Single characters keep their case, so "A" and "a" give different results; only longer names
    // are folded to lower case.
    if (c > 32 && c < 127) return std::string(1, name[0]);
    return std::nullopt;
  }
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return pcKeyResult(lower);
}

std::vector<ScriptEvent> parseInputScript(std::string_view text, std::string_view name) {
  if (text.size() > INPUT_SCRIPT_MAX_BYTES) throw scriptTooLong(name);
  std::vector<ScriptEvent> events;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    LineParser(name, ++number, line).parseInto(events);
    if (events.size() > INPUT_SCRIPT_MAX_EVENTS)
      throw UsageError(std::string(name) + ":" + std::to_string(number) +
                       ": more than the limit of 100000 events");
    // Without a newline this was the last line. After a final newline the text is empty and the
    // loop ends, so no extra line is counted.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Stability keeps a click's move before its down, and typed characters in their order. A click
  // at 1 s releases at 1050 ms, so a key from a later line at 1.02 s ends up before the release.
  std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
    return a.milliseconds < b.milliseconds;
  });
  return events;
}

std::vector<ScriptEvent> readInputScript(const std::string& path, InputWait wait) {
  std::string text;
  try {
    const std::unique_ptr<InputBytes> in = openDescriptorInput(path, std::move(wait));
    // One byte past the limit is enough to know: an endless device is not read to its end.
    text.resize(INPUT_SCRIPT_MAX_BYTES + 1);
    size_t got = 0;
    // A read may return fewer bytes than asked, as pipes do, so it repeats until 0 marks the end
    // or the buffer is full. A full buffer is one byte over the limit, and parseInputScript then
    // refuses it.
    while (got < text.size()) {
      const size_t n = in->read(std::span<char>(text).subspan(got));
      if (n == 0) break;
      got += n;
    }
    text.resize(got);
  } catch (const InputFileError& e) {
    throw InputFileError("cannot read the input script " + path + ": " + e.what(),
                         e.folderMissing());
  }
  return parseInputScript(text, path);
}

}  // namespace xmas
