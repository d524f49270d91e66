#pragma once
// A card-mode surface on the heap and helpers to read pixels and expect errors.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "common/errors.h"
#include "support/surface_fixture.h"

namespace xmas::test_support {

// The error number an action raises, or -1 when it raises none.
inline int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CardError& error) {
    return error.number();
  }
  return -1;
}

}  // namespace xmas::test_support
