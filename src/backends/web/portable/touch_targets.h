#pragma once
// A finger is broader than a pointer: on a touch screen a tap that lands just beside one of the
// places the card lets the pointer choose (the menu's buttons) chooses the nearest of them.

#include <optional>
#include <span>

#include "platform/input.h"
#include "present/window_geometry.h"

namespace xmas_web {

// How near a target a finger may land to choose it, in CSS pixels.
constexpr double TOUCH_REACH_CSS = 10;

// Where a tap at (clientX, clientY) CSS pixels goes: the point of the nearest target within
// `reachCss` CSS pixels of it, in driver positions, or nothing when none is that near. The
// page is shown in `picture` (device pixels), `ratio` device pixels to the CSS pixel.
std::optional<xmas::DriverPoint> touchedTarget(std::span<const xmas::PointerTarget> targets,
                                               const xmas::PixelRect& picture, double ratio,
                                               double clientX, double clientY,
                                               double reachCss = TOUCH_REACH_CSS);

}  // namespace xmas_web
