#pragma once
// Start-up with the mouse routine and the mouse check, the no-mouse message, and the end.

#include <array>
#include <string>
#include <string_view>

#include "app/card.h"

namespace xmas {

// The mouse-call routine as the card stores it: four lines of two-digit hexadecimal values.
constexpr std::array<std::string_view, 4> MOUSE_CODE_TEXT = {
    " 55,89,E5,8B,5E,0C,8B,07,50,8B,5E,0A,8B,07,50,8B          ' mouse call: AX BX CX DX",
    " 5E,08,8B,0F,8B,5E,06,8B,17,5B,58,1E,07,CD,33,53",
    " 8B,5E,0C,89,07,58,8B,5E,0A,89,07,8B,5E,08,89,0F",
    " 8B,5E,06,89,17,5D,CA,08,00",
};
constexpr int MOUSE_CODE_BYTES = 57;

// The 57 bytes of the routine, each value converted from "&H" and its text.
std::string buildMouseCode();

// The no-mouse message on the text screen, then the end with status 0.
[[noreturn]] void showNoMouseScreen(Card& card);
// Stops the play event, returns to the text mode and ends with status 0.
[[noreturn]] void endProgram(Card& card);

// The whole card in its start order; ends only by throwing ProgramExit or a CardError.
[[noreturn]] void runCard(Card& card);

// The card on a platform from its start to its end, a fatal error's report included, then the
// platform's finishRun; the exit status.
int runCardToEnd(Platform& platform, const CardOptions& options);

}  // namespace xmas
