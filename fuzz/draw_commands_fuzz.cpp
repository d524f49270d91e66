// Arbitrary draw-command strings on a fresh card-mode surface: every input ends normally or
// with one of the interpreter's own errors, whatever coordinates, scales and angles it reaches.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "display/surface.h"
#include "vectext/draw_commands.h"

namespace {

// The caller's variables: integers, singles and doubles take their value from the address (so
// the input chooses it, always within 16 bits); strings come from a small table, one of which
// refers to itself and so runs into the nesting limit.
std::optional<xmas::VariableValue> resolveVariable(uint8_t type, uint16_t address) {
  static const std::string strings[] = {"r4d4", "", "bm+3,-3 ta30 e9",
                                        std::string("u1X\x03\x03\x00", 6), "c;"};
  switch (type) {
    case 2:
      return static_cast<int16_t>(address);
    case 3:
      return strings[address % std::size(strings)];
    case 4:
      return static_cast<float>(static_cast<int16_t>(address)) / 4.0f;
    case 8:
      return static_cast<double>(static_cast<int16_t>(address)) * 0.5;
    default:
      return std::nullopt;
  }
}

bool isInterpreterError(xmas::ErrorCode code) {
  return code == xmas::ErrorCode::IllegalFunctionCall || code == xmas::ErrorCode::TypeMismatch ||
         code == xmas::ErrorCode::OutOfStackSpace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const auto surface = std::make_unique<xmas::Surface>();
  static const xmas::VariableResolver resolver = resolveVariable;
  surface->mode = xmas::ScreenMode::Text;  // so that the mode is entered afresh
  xmas::setCardScreen(*surface, 0, 0);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    xmas::drawCommands(*surface, text, &resolver);
  } catch (const xmas::CardError& e) {
    if (!isInterpreterError(e.code())) std::abort();
  }
  return 0;
}
