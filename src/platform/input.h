#pragma once
// What a host brings the card from its user: the pointer driver, the keys, the events of a
// window, and the places a press may choose.

#include <cstdint>
#include <span>
#include <string>

#include "machine/machine_shape.h"

namespace xmas {

// A place the pointer can choose, in driver positions, its edges included.
struct PointerTarget {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

class HostInput {
 public:
  // Called at every step boundary of the card flow: pumps window events and delivers what
  // the platform owes (presenting a changed page, due headless ticks). Never blocks.
  virtual void pumpEvents() = 0;

  // The pointer driver, functions 0..4 in ax, with the register contract of the card.
  virtual void mouseService(MouseRegisters& registers) = 0;
  // One key without waiting: "" when none, one character code, or 0 and a PC scan code.
  virtual std::string readKey() = 0;
  // True once the user has asked to close the window; the card then ends as on "EXIT PROGRAM".
  virtual bool closeRequested() = 0;
  // Whether a key can still come to answer the fatal error report.
  virtual bool canWaitForKey() = 0;

  // Where a left press chooses something now (the open menu's buttons); empty when nothing
  // does. A backend whose pointer is a finger may move a press that lands close to one onto it.
  virtual void pointerTargets(std::span<const PointerTarget> /*targets*/) {}
  // The fatal report `line` is on the screen and the card waits for any key to end. A backend
  // whose user may have no keyboard lets a tap or a click answer it too.
  virtual void fatalReportShown(const std::string& /*line*/) {}

 protected:
  ~HostInput() = default;
};

}  // namespace xmas
