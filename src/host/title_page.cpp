/*
 * Renders a card's title page and its picture on two separate in-memory surfaces and converts one
 * page of each to ARGB pixels.
 */
#include "host/title_page.h"

#include <memory>

#include "app/title_screen.h"
#include "display/surface.h"
#include "machine/page_pixels.h"
#include "picture/picture_loader.h"

namespace xmas::host {

namespace {

ArgbPage pageOf(const Surface& surface, int page) {
  DisplayView view;
  // The view only points into the surface, which must therefore live until pageToArgb has filled
  // `out`.
  for (int p = 0; p < PLANE_COUNT; ++p) view.planes[p] = surface.pages[page].planes[p].data();
  view.palette = surface.palette.data();
  ArgbPage out(static_cast<std::size_t>(PAGE_WIDTH) * PAGE_HEIGHT);
  pageToArgb(view, out.data());
  return out;
}

}  // namespace

TitleAndPicture drawTitleAndPicture(const CardWords& words, std::string_view picture) {
  auto title = std::make_unique<Surface>();
  drawTitlePage(*title, words.greeting, words.from);
  // The picture as the card loads it: onto the hidden page, under the title's palette.
  auto scene = std::make_unique<Surface>();
  // Page 1 receives the picture, so that is the page read back below.
  setCardScreen(*scene, 1, 0);
  loadPictureBytes(*scene, picture);
  return TitleAndPicture{pageOf(*title, 0), pageOf(*scene, 1)};
}

}  // namespace xmas::host
