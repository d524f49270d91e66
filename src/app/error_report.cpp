#include "app/error_report.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/input.h"
#include "display/primitives.h"
#include "vectext/text_renderer.h"

namespace xmas {

namespace {

// The module is the source file that raised the error and the address its line, in hex.
std::string errorLine(const CardError& error) {
  std::string_view file = error.where().file;
  if (const std::size_t slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  if (const std::size_t dot = file.find('.'); dot != std::string_view::npos)
    file = file.substr(0, dot);
  char address[16];
  std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(error.where().line));
  return std::string(error.message()) + " in module " + std::string(file) + " at address " +
         address;
}

constexpr std::string_view HIT_ANY_KEY = "Hit any key to return to system";

void showInCardMode(Surface& s, const std::string& line) {
  // The report goes on the page the user sees, in white on a black band at the top.
  s.activePage = s.visualPage;
  fillBox(s, 0, 0, 639, 31, 0);
  drawText(s, 8, 14, 15, 2, line);
  drawText(s, 8, 26, 15, 2, HIT_ANY_KEY);
}

void showInTextMode(Surface& s, const std::string& line) {
  printText(s.text, "", true);
  printText(s.text, line, true);
  printText(s.text, HIT_ANY_KEY, true);
  presentDisplay(s);
}

}  // namespace

void reportFatalError(Card& card, const CardError& error) {
  const std::string line = errorLine(error);
  std::fprintf(stderr, "\n%s\n%s\n", line.c_str(), HIT_ANY_KEY.data());
  for (const std::string& detail : error.details())
    std::fprintf(stderr, "xmascard: %s\n", detail.c_str());
  if (card.surface.inCardMode()) {
    showInCardMode(card.surface, line);
  } else {
    showInTextMode(card.surface, line);
  }
  Platform& p = card.platform;
  if (!p.canWaitForKey()) return;
  p.fatalReportShown(line);
  for (;;) {
    p.pumpEvents();
    if (p.closeRequested() || !readKey(p).empty()) return;
    p.idle();
  }
}

}  // namespace xmas
