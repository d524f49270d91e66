#pragma once
// The card's sixteen colours as an image holds them, written out here rather than taken from
// the code, so that a test comparing with them can catch the code's palette going wrong.

#include <array>

namespace xmas::test_support {

template <typename Channel>
constexpr std::array<std::array<Channel, 3>, 16> CARD_COLOURS = {{{0, 0, 0},
                                                                  {0, 0, 170},
                                                                  {0, 170, 0},
                                                                  {0, 170, 170},
                                                                  {170, 0, 0},
                                                                  {170, 0, 170},
                                                                  {170, 85, 0},
                                                                  {170, 170, 170},
                                                                  {85, 85, 85},
                                                                  {85, 85, 255},
                                                                  {85, 255, 85},
                                                                  {85, 255, 255},
                                                                  {255, 85, 85},
                                                                  {255, 85, 255},
                                                                  {255, 255, 85},
                                                                  {255, 255, 255}}};

}  // namespace xmas::test_support
