// The input script: every action, comments, times, and the messages for bad lines.

#include "io/input_script.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace xmas {
namespace {

// Feeds script text to parseInputScript and checks the events that come back, or the message of
// the runtime_error it throws. The first tests cover good scripts and the order of their events,
// the next ones the wording of refusals. After these come the two helpers, keyResult for key names
// and parseSeconds for times, and last the limits on size.
const std::string UP_KEY = std::string{'\0', 72};

TEST(InputScript, EveryActionBecomesItsEvents) {
  const auto events = parseInputScript(
      "# a whole-line comment\n"
      "\n"
      "0.9 move 100 120   # a comment after the event\n"
      "1 down left\n"
      "1.25 up right\n"
      "1.5 key up\n"
      "1.5 key s\n"
      "2.0 click 318 209\n"
      "3 type a b\n"
      "4.0 close\n",
      "script");
  // Ten lines of actions would not give twelve by themselves: five single events, three from
  // click, three from type and one close.
  ASSERT_EQ(events.size(), 12u);
  EXPECT_EQ(events[0].milliseconds, 900);
  EXPECT_EQ(events[0].action, ScriptAction::Move);
  EXPECT_EQ(events[0].x, 100);
  EXPECT_EQ(events[0].y, 120);
  EXPECT_EQ(events[1].action, ScriptAction::ButtonDown);
  EXPECT_EQ(events[1].button, 0);
  EXPECT_EQ(events[2].milliseconds, 1250);
  EXPECT_EQ(events[2].action, ScriptAction::ButtonUp);
  EXPECT_EQ(events[2].button, 1);
  EXPECT_EQ(events[3].key, UP_KEY);
  EXPECT_EQ(events[4].key, "s");
  // click: move and left down at 2.0 s, left up at 2.05 s
  EXPECT_EQ(events[5].action, ScriptAction::Move);
  EXPECT_EQ(events[5].x, 318);
  EXPECT_EQ(events[6].action, ScriptAction::ButtonDown);
  EXPECT_EQ(events[6].milliseconds, 2000);
  EXPECT_EQ(events[7].action, ScriptAction::ButtonUp);
  EXPECT_EQ(events[7].milliseconds, 2050);
  EXPECT_EQ(events[8].key, "a");
  // The rest of the line after type is its text, so the inner space is a key too, and all three
  // keys share one time.
  EXPECT_EQ(events[9].key, " ");
  EXPECT_EQ(events[10].key, "b");
  EXPECT_EQ(events[10].milliseconds, 3000);
  EXPECT_EQ(events[10].action, ScriptAction::Key);
  EXPECT_EQ(events[11].action, ScriptAction::Close);
  EXPECT_EQ(events[11].milliseconds, 4000);
}

// Sorting has to follow the expansion of click: its release at 1050 ms lands after the key at 1020
// ms, though the click's line comes first. The key at 500 ms, written last, moves to the front.
TEST(InputScript, EventsComeInTimeOrder) {
  const auto events = parseInputScript("1.0 click 5 5\n1.02 key x\n0.5 key y\n", "s");
  std::vector<int64_t> times;
  for (const auto& e : events) times.push_back(e.milliseconds);
  EXPECT_EQ(times, (std::vector<int64_t>{500, 1000, 1000, 1020, 1050}));
  EXPECT_EQ(events[3].key, "x");
}

TEST(InputScript, BadLinesNameTheFileAndLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Each message is a fragment to be found in the full text. The pairs 640 0 and 0 350 each put
  // one coordinate just out of range, x at 640 and y at 350.
  const std::vector<Case> cases = {
      {"x move 1 2", "bad time"},         {"-1 key a", "bad time"},
      {"1e3 close", "bad time"},          {"1.", "bad time"},
      {"1.0", "an action must follow"},   {"1 jump", "unknown action \"jump\""},
      {"1 move 1", "move takes 2"},       {"1 move 640 0", "bad coordinate \"640\""},
      {"1 move 0 350", "bad coordinate"}, {"1 click -1 0", "bad coordinate"},
      {"1 down middle", "left or right"}, {"1 key", "key takes 1"},
      {"1 key shift", "unknown key"},     {"1 type", "type wants"},
      {"1 close now", "close takes 0"},   {"1 move 1 2 3", "move takes 2"},
  };
  for (const Case& c : cases) {
    try {
      parseInputScript(std::string("0 key a\n# fine\n") + c.line + "\n", "in.txt");
      ADD_FAILURE() << c.line << ": accepted";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("in.txt:3: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST(InputScript, BadTokensAreQuotedShortAndEscaped) {
  const std::string longToken(100000, 'j');
  // A token is cut to 40 characters and marked with dots. Control bytes, quotes, backslashes and
  // 0xff come out escaped, so they cannot disturb a terminal. The second case passes its length,
  // 11, because the zero byte would otherwise end the string at "1 ju".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 " + longToken, "unknown action \"" + std::string(40, 'j') + "\"... (move"},
      {std::string("1 ju\0mp\x1b[2J", 11), "unknown action \"ju\\x00mp\\x1b[2J\" (move"},
      {"1 key \"\\\xff", "unknown key \"\\\"\\\\\\xff\""},
  };
  for (const auto& [line, message] : cases) {
    try {
      parseInputScript(line + "\n", "in.txt");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(message), std::string::npos) << what.substr(0, 200);
      // Holds for the token of 100000 characters too, since the message quotes just its start.
      EXPECT_LT(what.size(), size_t{200});
    }
  }
}

TEST(InputScript, KeyNamesGiveTheirKeyResults) {
  struct Case {
    const char* name;
    std::string result;
  };
  // Extended keys are two bytes, a zero and then the scan code. The braces matter: with
  // parentheses the zero would be taken as a count and the string would be empty.
  auto scan = [](int code) { return std::string{'\0', static_cast<char>(code)}; };
  // F12 and Esc show that names are matched whatever their case, while the single characters q and
  // Q stay distinct.
  const std::vector<Case> cases = {
      {"esc", "\x1b"},    {"enter", "\r"},    {"tab", "\t"},      {"backspace", "\b"},
      {"up", scan(72)},   {"down", scan(80)}, {"left", scan(75)}, {"right", scan(77)},
      {"home", scan(71)}, {"end", scan(79)},  {"pgup", scan(73)}, {"pgdn", scan(81)},
      {"ins", scan(82)},  {"del", scan(83)},  {"f1", scan(59)},   {"f10", scan(68)},
      {"f11", scan(133)}, {"F12", scan(134)}, {"Esc", "\x1b"},    {"q", "q"},
      {"Q", "Q"},         {"#", "#"},         {"space", " "},
  };
  for (const Case& c : cases) {
    const auto key = keyResult(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.result) << c.name;
  }
  // An unknown name and an empty one give no value rather than an exception.
  EXPECT_FALSE(keyResult("f13"));
  EXPECT_FALSE(keyResult(""));
}

TEST(InputScript, SecondsBecomeWholeMilliseconds) {
  EXPECT_EQ(parseSeconds("0"), 0);
  EXPECT_EQ(parseSeconds("2.5"), 2500);
  EXPECT_EQ(parseSeconds("0.05"), 50);
  // Rounds to the nearest millisecond: 1001.6 becomes 1002, and 1001.4 below becomes 1001.
  EXPECT_EQ(parseSeconds("1.0016"), 1002);
  EXPECT_EQ(parseSeconds("1.0014"), 1001);
  EXPECT_EQ(parseSeconds("3600"), 3600000);
  // A time needs a digit before the point, no sign and nothing after the number, not even a space.
  EXPECT_FALSE(parseSeconds(".5"));
  EXPECT_FALSE(parseSeconds("+1"));
  EXPECT_FALSE(parseSeconds("1 "));
}

// A script is bounded in bytes and in events: up to the bound it is read, past it refused.
TEST(InputScript, BytesAndEventsAreBounded) {
  // Exactly the most events, then one more.
  std::string exact;
  for (size_t i = 0; i < INPUT_SCRIPT_MAX_EVENTS / 50; ++i)
    exact += "1 type " + std::string(50, 'k') + "\n";
  EXPECT_EQ(parseInputScript(exact, "s").size(), INPUT_SCRIPT_MAX_EVENTS);
  try {
    parseInputScript(exact + "2 key x\n", "s");
    ADD_FAILURE() << "one event past the bound was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "s:2001: more than the limit of 100000 events");
  }
  // One long comment yields no events, so the byte limit is tested by itself. Its message names
  // the script without a line, as it concerns the whole text.
  std::string bytes(INPUT_SCRIPT_MAX_BYTES, '#');
  EXPECT_TRUE(parseInputScript(bytes, "s").empty());
  bytes += '#';
  try {
    parseInputScript(bytes, "s");
    ADD_FAILURE() << "a byte past the bound was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "s is longer than the limit of 1 MiB");
  }
}

}  // namespace
}  // namespace xmas
