// xmascard in a browser page: the start screen's gesture opens the card; when it ends, its
// last screen stays and the page offers to open it again. The page's address carries the
// options: ?picture=URL&fps=N&mute&greeting=TEXT&from=TEXT&title-seconds=S.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/card.h"
#include "app/startup.h"
#include "app/title_screen.h"
#include "backends/web/web_platform.h"
#include "common/errors.h"

namespace {

constexpr const char* DEFAULT_PICTURE = "xmas.ddr";
constexpr const char* FETCHED_PICTURE = "/xmas.ddr";

// A number of the address read as the command line reads it, in the same range; anything else
// keeps the default, said on the console.
std::optional<double> cardNumber(const xmas::NumberOption& number, const std::string& text) {
  const std::optional<double> value = number.read(text);
  if (!value && !text.empty())
    std::fprintf(stderr, "xmascard: %s, not \"%s\"\n", number.wants().c_str(), text.c_str());
  return value;
}

// An address has no usage error to end with: the words are drawn as far as the font and the
// panel allow (a missing character as "?", words too long cut after the last word that fits),
// and each change is told on the console.
void drawableTitleLines(xmas::CardOptions& options) {
  std::vector<std::string> notes;
  options.greeting = xmas::drawableTitleLine(xmas::TitleLine::Greeting, options.greeting, notes);
  options.from = xmas::drawableTitleLine(xmas::TitleLine::From, options.from, notes);
  for (const std::string& note : notes) std::fprintf(stderr, "xmascard: %s\n", note.c_str());
}

}  // namespace

int main() {
  namespace web = xmas::web;
  xmas::CardOptions options;
  if (const auto fps = cardNumber(xmas::PASSES_PER_SECOND, web::option("fps")))
    options.passesPerSecond = static_cast<int>(*fps);
  options.greeting = web::option("greeting");
  options.from = web::option("from");
  drawableTitleLines(options);
  if (const auto seconds = cardNumber(xmas::TITLE_SECONDS, web::option("title-seconds")))
    options.titleSeconds = static_cast<float>(*seconds);
  xmas::WebOptions platformOptions;
  platformOptions.mute = web::hasOption("mute") && web::option("mute") != "0";

  // The page fetches the picture behind the card's code, and the card takes it when it loads
  // it, with its title already on the screen; a picture that cannot be fetched is missing, and
  // the card reports it as it reports any missing file.
  platformOptions.pictureAddress =
      web::hasOption("picture") ? web::option("picture") : DEFAULT_PICTURE;
  platformOptions.fetchedPath = FETCHED_PICTURE;
  options.picturePath = FETCHED_PICTURE;

  bool dropped = web::waitToOpen();
  for (;;) {
    if (dropped) options.picturePath = web::DROPPED_PICTURE;
    int status = 0;
    {
      auto platform = xmas::makeWebPlatform(platformOptions);
      status = xmas::runCardToEnd(*platform, options);
    }
    dropped = web::takeDroppedPicture();
    if (dropped) continue;
    web::cardEnded(status);
    dropped = web::waitToOpen();
  }
}
