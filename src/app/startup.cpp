#include "app/startup.h"

#include <memory>

#include "app/error_report.h"
#include "app/input.h"
#include "app/snow.h"
#include "app/title_screen.h"
#include "arithmetic/numbers.h"
#include "common/errors.h"
#include "picture/picture_loader.h"

namespace xmas {

std::string buildMouseCode() {
  std::string code(MOUSE_CODE_BYTES, ' ');
  int position = 0;
  for (std::string_view line : MOUSE_CODE_TEXT) {
    while (!line.empty() && position < MOUSE_CODE_BYTES) {
      const std::size_t comma = line.find(',');
      std::string_view value = line.substr(0, comma);
      line = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      // The hexadecimal conversion stops at the first character that is no hexadecimal digit,
      // so the blanks and the remark after the last value of a line add nothing.
      const int16_t byte = roundToInteger(parseNumber("&H" + std::string(value)));
      if (byte < 0 || byte > 255) raise(ErrorCode::IllegalFunctionCall);
      code[position++] = static_cast<char>(byte);
    }
  }
  return code;
}

void showNoMouseScreen(Card& card) {
  Surface& s = card.surface;
  clearScreen(s);
  setColors(s, 23);
  printText(s.text, "No pointing device found!", false);
  setColors(s, 1);
  printText(s.text, std::string(45, ' ') + "Xelbix(99)", true);
  setColors(s, 15);
  printText(s.text, "Sorry, this program requires a mouse.", true);
  setColors(s, 7);
  printText(s.text, "Please load the DOS mouse drivers then reboot.", true);
  printText(s.text, "", true);
  presentDisplay(s);
  throw ProgramExit{0};
}

void endProgram(Card& card) {
  playEventStop(card.playEvent);
  card.playEvent.ending = true;
  setTextScreen(card.surface);
  throw ProgramExit{0};
}

void runCard(Card& card) {
  // The routine is converted as the card converts it (a bad value would stop the card here),
  // though the pointer service needs no machine code of its own.
  buildMouseCode();
  if (mouseReset(card.platform) != -1) showNoMouseScreen(card);
  showTitleScreen(card);
  startSnowAndMusic(card);
  runMainLoop(card);
}

int runCardToEnd(Platform& platform, const CardOptions& options) {
  auto surface = std::make_unique<Surface>();
  Card card(platform, *surface, options);
  int status = 0;
  try {
    runCard(card);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const CardError& error) {
    status = error.exitStatus();
    card.playEvent.ending = true;
    stopPlayer(card.musicQueue);
    try {
      reportFatalError(card, error);
    } catch (const ProgramExit&) {
      // a headless run may reach its end, or a stop signal come, while the report waits
    }
  }
  card.playEvent.ending = true;
  stopPlayer(card.musicQueue);
  platform.finishRun(status);
  return status;
}

}  // namespace xmas
