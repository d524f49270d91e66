#pragma once
// The card in a browser page, built with emscripten. Side by side with the other backends:
//   display      web_presenter: the shown page through the palette; only the blocks that
//                changed are prescaled by whole factors in the card's memory and put onto the
//                shown canvas (portable/put_rectangles, portable/prescale), which the browser
//                stretches linearly to 4:3, letterboxed on black; nothing is presented while
//                the tab is hidden
//   pointer      web_input: the page's mouse, mapped through the letterbox to driver
//                positions; the cursor shows while the driver's show count says so. One finger
//                on the card is the left button: a tap always counts as a move, and with the
//                menu open a tap within 10 CSS pixels of a button chooses the nearest
//                (portable/touch_targets). A tap or click answers the fatal report as a key
//                does. Not: moving the system cursor (function 4 moves the driver's position
//                only)
//   keys         dom_keys: the window's character codes and scan codes; F11 stays the browser's
//   sound        web_speaker: the card renders the speaker for an AudioWorklet (secure
//                contexts) or a ScriptProcessorNode (plain http) that asks for it; the music
//                goes on in a hidden tab
//   tick         the player ticks run sample-exact in that rendering, as in the window's
//                audio callback; a rendering stops at the tick that signals the play event,
//                and the napping card is woken to take it before the next tick
//   full screen  the browser's F11, Alt+Enter, and a button in the letterbox
//   text screen  in the page, as coloured text, when the card leaves its graphics mode
//                (portable/text_screen_html)
//   waiting      idle() yields to the browser for a millisecond (ASYNCIFY), in a nap the
//                audio can cut short
//   outputs      none: no files, no command line; card events go to the page for its tests
//   no display   needs none: a page always has one
// The card flow runs under ASYNCIFY: idle() yields to the browser, whose events (input, audio,
// timers) are handled only then. The page's side of all this is web_bridge.js.

#include <memory>
#include <string>

#include "backends/web/shared_constants.h"
#include "platform/platform.h"

namespace xmas {

struct WebOptions {
  bool mute = false;  // silence to the audio node; the ticks still run
  // The picture the card loads from `fetchedPath`, fetched from `pictureAddress` when the card
  // opens it: the title is on the screen by then, so it never waits for the picture.
  std::string pictureAddress;
  std::string fetchedPath;
};

std::unique_ptr<Platform> makeWebPlatform(const WebOptions& options);

// What the page gives the card's entry point. Each waits by yielding to the browser.
namespace web {

// A query option of the page's address ("" when absent) and whether it is there at all.
bool hasOption(const char* name);
std::string option(const char* name);
// Fetches url into the page's file `path`, which the card then opens; false when it cannot.
bool fetchFile(const std::string& url, const std::string& path);
// Waits for the gesture that opens the card: the start screen's or the "open again" one, or a
// picture dropped on the page. True for a dropped picture, which waits in DROPPED_PICTURE.
bool waitToOpen();
// A picture was dropped while the card ran (the card is asked to close for it).
bool takeDroppedPicture();
// The card has ended: its last screen stays, and the page offers to open it again.
void cardEnded(int status);

constexpr const char* DROPPED_PICTURE = web_shared::DROPPED_PICTURE;

}  // namespace web

}  // namespace xmas
