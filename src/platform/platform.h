#pragma once
// The one boundary between the card and the outside world. The core (app, display, vectext,
// music) reaches the screen, the pointer, the keyboard, the clock, the timer tick and the
// speaker only through this interface, the sum of what a host provides, each concern in its
// own header. Backends: backends/sdl (a window, real sound, real input), backends/headless (a
// virtual clock, scripted input, file outputs), backends/recording (the virtual clock's pages
// and samples for a host's own video) and backends/web (a canvas and WebAudio in a browser).

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/run.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace xmas {

class Platform : public HostClock,
                 public HostScreen,
                 public HostInput,
                 public HostSpeaker,
                 public HostRun {
 public:
  virtual ~Platform() = default;
};

}  // namespace xmas
