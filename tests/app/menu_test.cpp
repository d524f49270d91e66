#include "app/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/fake_platform.h"

namespace xmas {
namespace {

// Records where the menu says a press chooses something, and once it has, answers the status
// reads with the left button down at one driver position; Esc ends a menu that chose nothing.
class TargetPlatform : public test_support::FakePlatform {
 public:
  std::vector<std::vector<PointerTarget>> told;
  int pressX = 0, pressY = 0;
  int reads = 0;

  void pointerTargets(std::span<const PointerTarget> targets) override {
    told.emplace_back(targets.begin(), targets.end());
  }
  void mouseService(MouseRegisters& r) override {
    FakePlatform::mouseService(r);
    if (r.ax != 3 || told.empty() || told.back().empty()) return;
    r.bx = 1;
    r.cx = static_cast<uint16_t>(pressX);
    r.dx = static_cast<uint16_t>(pressY);
    if (++reads == 50) keys.push("\x1B");
  }
};

constexpr int NOTHING = -1;

// What a press held at (x, y) chooses at once, or NOTHING.
int pressAt(int x, int y, std::vector<std::vector<PointerTarget>>* told = nullptr) {
  TargetPlatform p;
  p.pressX = x;
  p.pressY = y;
  auto s = std::make_unique<Surface>();
  setCardScreen(*s, 0, 0);
  Card card(p, *s);
  const MenuChoice choice = runMenu(card);
  if (told) *told = p.told;
  return p.reads == 1 ? choice : NOTHING;
}

// The menu names its four buttons while it waits, and nothing once it has chosen; a press on
// any corner of a named place chooses that button, and one just outside it does not.
TEST(MenuTargets, AreExactlyWhereAPressChooses) {
  std::vector<std::vector<PointerTarget>> told;
  EXPECT_EQ(pressAt(320, 205, &told), MENU_CANCEL);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[1].empty());
  const MenuChoice order[] = {MENU_STOP_MUSIC, MENU_RESUME_MUSIC, MENU_EXIT_PROGRAM, MENU_CANCEL};
  ASSERT_EQ(told[0].size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    const PointerTarget t = told[0][k];
    EXPECT_EQ(t.right - t.left, 169) << k;  // the label's 170 pixels between the strict edges
    EXPECT_EQ(t.bottom - t.top, 19) << k;
    for (const int x : {int{t.left}, int{t.right}})
      for (const int y : {int{t.top}, int{t.bottom}}) EXPECT_EQ(pressAt(x, y), order[k]) << k;
    const int middleX = (t.left + t.right) / 2, middleY = (t.top + t.bottom) / 2;
    EXPECT_EQ(pressAt(t.left - 1, middleY), NOTHING) << k;
    EXPECT_EQ(pressAt(t.right + 1, middleY), NOTHING) << k;
    EXPECT_EQ(pressAt(middleX, t.top - 1), NOTHING) << k;
    EXPECT_EQ(pressAt(middleX, t.bottom + 1), NOTHING) << k;
  }
}

}  // namespace
}  // namespace xmas
