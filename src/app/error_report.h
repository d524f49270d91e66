#pragma once

#include "app/card.h"
#include "common/errors.h"

namespace xmas {

// The report of a fatal error, as text on the current screen and on standard error; then,
// where a key can come, a wait for one (or for the window's close).
void reportFatalError(Card& card, const CardError& error);

}  // namespace xmas
