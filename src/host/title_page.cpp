#include "host/title_page.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/card.h"
#include "app/title_screen.h"
#include "display/surface.h"
#include "machine/page_pixels.h"

namespace xmas::host {

namespace {

// Ends the card flow once the title is complete: the first wait after the picture is in.
struct TitleComplete {};

// A platform with no screen, input or sound, which hands the card the picture from memory and
// stops it at the title's first wait. The card's flow draws exactly what it draws anywhere.
class PagePlatform final : public Platform {
 public:
  explicit PagePlatform(std::string_view picture) : picture_(picture) {}

  void showCard(const DisplayView&) override {}
  void showText(const TextCells&, int, int) override {}
  void mouseService(MouseRegisters& r) override { r = MouseRegisters{}; }
  std::string readKey() override { return ""; }
  TimeOfDay timeOfDay() override {
    TimeOfDay t;
    t.hours = 12;
    return t;
  }
  int64_t steadyMicroseconds() override { return 0; }
  void pumpEvents() override {}
  void idle() override { throw TitleComplete{}; }
  bool closeRequested() override { return false; }
  bool canWaitForKey() override { return false; }
  void takeTick(TickHandler, void*) override {}
  void releaseTick() override {}
  void holdTick() override {}
  void letTickRun() override {}
  void setToneDivisor(uint16_t) override {}
  void connectSpeaker(bool) override {}
  void endProgram(int) override {}
  std::unique_ptr<std::streambuf> openInputFile(const std::string&, InputWait) override {
    return std::make_unique<std::stringbuf>(std::string(picture_), std::ios::in);
  }

 private:
  std::string_view picture_;
};

ArgbPage pageOf(const Surface& surface, int page) {
  DisplayView view;
  for (int p = 0; p < PLANE_COUNT; ++p) view.planes[p] = surface.pages[page].planes[p].data();
  view.palette = surface.palette.data();
  ArgbPage out(static_cast<std::size_t>(PAGE_WIDTH) * PAGE_HEIGHT);
  pageToArgb(view, out.data());
  return out;
}

}  // namespace

TitleAndPicture drawTitleAndPicture(const CardWords& words, std::string_view picture) {
  PagePlatform platform(picture);
  auto surface = std::make_unique<Surface>();
  CardOptions options;
  options.greeting = words.greeting;
  options.from = words.from;
  Card card(platform, *surface, options);
  try {
    showTitleScreen(card);
  } catch (const TitleComplete&) {
    return TitleAndPicture{pageOf(*surface, 0), pageOf(*surface, 1)};
  }
  throw std::logic_error("the title screen ended without waiting");
}

}  // namespace xmas::host
