#include "display/surface.h"

#include <cstring>

#include "common/errors.h"

namespace xmas {

namespace {

bool isPageNumber(int16_t page) {
  return page == 0 || page == 1;
}

void clearPage(Page& page) {
  for (auto& plane : page.planes) std::memset(plane.data(), 0, plane.size());
  page.markAllWritten();
}

void enterCardMode(Surface& surface) {
  surface.mode = ScreenMode::Card;
  for (Page& page : surface.pages) clearPage(page);
  surface.palette = DEFAULT_PALETTE;
  surface.foregroundColor = 15;
  surface.drawColor = 15;
  surface.lineStyle = 0xFFFF;
  resetDrawPen(surface);  // also puts the current point at the page centre
}

}  // namespace

void setCardScreen(Surface& surface, int16_t activePage, int16_t visualPage) {
  if (!isPageNumber(activePage) || !isPageNumber(visualPage)) {
    raise(ErrorCode::IllegalFunctionCall);
  }
  const bool entering = !surface.inCardMode();
  if (!entering && surface.activePage == activePage && surface.visualPage == visualPage) return;
  if (entering) {
    enterCardMode(surface);
  } else {
    surface.foregroundColor = 15;
    surface.drawColor = 15;
  }
  const bool shownPageChanges = entering || surface.visualPage != visualPage;
  surface.activePage = static_cast<uint8_t>(activePage);
  surface.visualPage = static_cast<uint8_t>(visualPage);
  if (shownPageChanges) presentDisplay(surface);
}

void setTextScreen(Surface& surface) {
  surface.mode = ScreenMode::Text;
  clearTextScreen(surface.text);
  presentDisplay(surface);
}

void setColors(Surface& surface, std::optional<int16_t> foreground,
               std::optional<int16_t> background) {
  if (!surface.inCardMode()) {
    setTextColors(surface.text, foreground, background);
    return;
  }
  // A bad background fails after the drawing colour has been taken, as the steps run in order.
  if (foreground) {
    if (*foreground < 0 || *foreground > 15) raise(ErrorCode::IllegalFunctionCall);
    surface.drawColor = static_cast<uint8_t>(*foreground);
  }
  if (background) {
    if (*background < 0 || *background > 63) raise(ErrorCode::IllegalFunctionCall);
    surface.palette[0] = static_cast<uint8_t>(*background);
  }
  if (foreground) surface.foregroundColor = static_cast<uint8_t>(*foreground);
  if (background) presentDisplay(surface);
}

void clearScreen(Surface& surface) {
  if (!surface.inCardMode()) {
    clearTextScreen(surface.text);
    return;
  }
  clearPage(surface.active());
  resetDrawPen(surface);
  surface.drawColor = surface.foregroundColor;
  surface.text.cursorRow = 1;
  surface.text.cursorColumn = 1;
}

void copyPage(Surface& surface, int16_t source, int16_t destination) {
  if (!isPageNumber(source) || !isPageNumber(destination)) raise(ErrorCode::IllegalFunctionCall);
  if (source == destination) return;
  Page& from = surface.pages[static_cast<size_t>(source)];
  Page& to = surface.pages[static_cast<size_t>(destination)];
  // Rows below the page are never read, so only the used part of each plane moves.
  for (int p = 0; p < PLANE_COUNT; ++p) {
    std::memcpy(to.planes[p].data(), from.planes[p].data(), PLANE_USED_BYTES);
  }
  // Since the pages were last made equal they can differ only where either was written: the
  // snow's copy of the picture over last pass's flakes changes a few hundred bytes, and a
  // presenter looks at just those (and finds which of them really changed).
  to.damage.add(from.sinceCopy);
  to.damage.add(to.sinceCopy);
  from.sinceCopy.clear();
  to.sinceCopy.clear();
}

void presentDisplay(Surface& surface) {
  if (surface.platform == nullptr) return;
  if (!surface.inCardMode()) {
    surface.platform->showText(surface.text.cells, surface.text.cursorRow,
                               surface.text.cursorColumn);
    return;
  }
  DisplayView view;
  const Page& shown = surface.pages[surface.visualPage];
  for (int p = 0; p < PLANE_COUNT; ++p) view.planes[p] = shown.planes[p].data();
  view.palette = surface.palette.data();
  view.damage = &surface.pages[surface.visualPage].damage;
  surface.platform->showCard(view);
}

}  // namespace xmas
