// The text screen as the page shows it: a line per row, a span per run of one attribute with
// its colour classes, the code page's characters in UTF-8 and HTML's own characters escaped.

#include "backends/web/portable/text_screen_html.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace xmas_web {
namespace {

using xmas::TEXT_COLUMNS;
using xmas::TEXT_ROWS;
using xmas::TextCells;

std::vector<std::string> lines(const std::string& html) {
  std::vector<std::string> out;
  std::istringstream in(html);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(TextScreenHtml, RunsOfAnAttributeAreSpansWithItsColours) {
  TextCells cells{};
  const std::string word = "A<&>";
  for (int k = 0; k < 4; ++k) cells[k] = {static_cast<uint8_t>(word[k]), 0x1E};  // yellow on blue
  cells[4] = {0xC9, 0x8C};  // a frame's corner, blinking light red on black
  const std::vector<std::string> shown = lines(textScreenHtml(cells));
  ASSERT_EQ(shown.size(), static_cast<size_t>(TEXT_ROWS));
  EXPECT_EQ(shown[0],
            "<span class=\"f14 b1\">A&lt;&amp;&gt;</span>"
            "<span class=\"f12 b0 blink\">\u2554</span>"
            "<span class=\"f7 b0\">" +
                std::string(TEXT_COLUMNS - 5, ' ') + "</span>");
  EXPECT_EQ(shown[1], "<span class=\"f7 b0\">" + std::string(TEXT_COLUMNS, ' ') + "</span>");
}

}  // namespace
}  // namespace xmas_web
