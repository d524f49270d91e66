/*
 * Writes the cells row by row, opening a new span wherever the attribute changes and ending each
 * row with a line break.
 */
#include "backends/web/portable/text_screen_html.h"

#include "text/code_page_437.h"

namespace xmas_web {

using xmas::TEXT_COLUMNS;
using xmas::TEXT_ROWS;

std::string textScreenHtml(const xmas::TextCells& cells) {
  std::string html;
  html.reserve(TEXT_COLUMNS * TEXT_ROWS * 4);
  for (int row = 0; row < TEXT_ROWS; ++row) {
    // No attribute equals -1, so the first cell of each row opens a span and none runs on across a
    // line.
    int attribute = -1;
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const xmas::TextCell& cell = cells[row * TEXT_COLUMNS + column];
      if (cell.attribute != attribute) {
        if (attribute >= 0) html += "</span>";
        attribute = cell.attribute;
        // Attribute 0x9E gives "f14 b1 blink": low four bits, next three, then bit 7.
        html += "<span class=\"f" + std::to_string(attribute & 15) + " b" +
                std::to_string((attribute >> 4) & 7) + ((attribute & 0x80) ? " blink" : "") + "\">";
      }
      switch (cell.character) {
        case '<':
          html += "&lt;";
          break;
        case '>':
          html += "&gt;";
          break;
        case '&':
          html += "&amp;";
          break;
        default:
          html += xmas::cp437ToUtf8(cell.character);
      }
    }
    html += "</span>\n";
  }
  return html;
}

}  // namespace xmas_web
