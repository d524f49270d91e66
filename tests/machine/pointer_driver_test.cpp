// Presses between two status reads: none is lost, and a held button stays down.

#include "machine/pointer_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmas {
namespace {

uint16_t status(PointerDriver& d) {
  MouseRegisters r{3, 0, 0, 0};
  d.service(r);
  return r.bx;
}

// Steps: 'L'/'l' left down/up, 'R'/'r' right down/up, a digit a status read expecting those bits.
struct Case {
  const char* name;
  std::string steps;
};

TEST(PointerDriverPresses, AreReportedOnceEvenWhenReleasedBeforeTheRead) {
  const std::vector<Case> cases = {
      {"quick left click", "Ll10"},
      {"quick right click", "Rr20"},
      {"both quick", "LlRr30"},
      {"held left", "L111l0"},
      {"held, read, released", "L1l0"},
      {"two quick clicks between reads", "LlLl10"},
      {"left held, right tapped", "LRr311l0"},
      {"released without a press", "l0"},
      // What a browser delivers within one yield of the card: press and release, then reads.
      {"quick click read twice", "Ll100"},
      {"quick click, pressed again before the read", "LlL11l0"},
      {"quick click of each button in turn", "LlRr3Ll1Rr20"},
  };
  for (const Case& c : cases) {
    PointerDriver d(true);
    MouseRegisters reset{0, 0, 0, 0};
    d.service(reset);
    for (const char step : c.steps) {
      switch (step) {
        case 'L':
        case 'l':
          d.setButton(0, step == 'L');
          break;
        case 'R':
        case 'r':
          d.setButton(1, step == 'R');
          break;
        default:
          EXPECT_EQ(status(d), step - '0') << c.name;
      }
    }
  }
}

TEST(PointerDriverPresses, ResetForgetsAPressNotYetSeen) {
  PointerDriver d(true);
  d.setButton(0, true);
  d.setButton(0, false);
  MouseRegisters reset{0, 0, 0, 0};
  d.service(reset);
  EXPECT_EQ(status(d), 0);
}

}  // namespace
}  // namespace xmas
