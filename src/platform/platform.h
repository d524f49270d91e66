#pragma once
// The one boundary between the card and the outside world. The core (app, display, vectext,
// music) reaches the screen, the pointer, the keyboard, the clock, the timer tick and the
// speaker only through this interface. Backends: backends/sdl (a window, real sound, real
// input), backends/headless (a virtual clock, scripted input, file outputs) and backends/web
// (a canvas and WebAudio in a browser).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "common/errors.h"
#include "machine/machine_shape.h"

namespace xmas {

// The player's tick: 1193180 / 2048 times a second while taken. Called on the tick's own
// context (the audio thread in a window); everything it shares is guarded by holdTick().
using TickHandler = void (*)(void* context);

// Card events for tracing and for the headless pass shots.
enum class CardEvent {
  SnowPass,    // value: the pass number that just ended (1, 2, ...)
  MenuOpened,  // value: 0
  MenuChoice,  // value: the MenuChoice
  PhraseStep,  // value: the phrase step queued
};

// A place the pointer can choose, in driver positions, its edges included.
struct PointerTarget {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

// Called again and again while a file read waits for bytes; it may throw to end the read.
using InputWait = std::function<void()>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Display. showCard(view) enters or updates the card mode's output; showText(cells) is the
  // text mode (the window, if any, closes). Both may be called again at any time.
  virtual void showCard(const DisplayView& view) = 0;
  virtual void showText(const TextCells& cells, int cursorRow, int cursorColumn) = 0;

  // The pointer driver, functions 0..4 in ax, with the register contract of the card.
  virtual void mouseService(MouseRegisters& registers) = 0;

  // One key without waiting: "" when none, one character code, or 0 and a PC scan code.
  virtual std::string readKey() = 0;

  virtual TimeOfDay timeOfDay() = 0;
  // A steady clock for pacing the snow, in microseconds from an arbitrary start.
  virtual int64_t steadyMicroseconds() = 0;

  // Called at every step boundary of the card flow: pumps window events and delivers what
  // the platform owes (presenting a changed page, due headless ticks). Never blocks.
  virtual void pumpEvents() = 0;
  // Called in every pass of every waiting loop: sleeps about a millisecond in a window,
  // advances the virtual clock by 1 ms headless.
  virtual void idle() = 0;
  // The same pass of a loop that knows when it is next due (a steadyMicroseconds() value): a
  // window sleeps until then or until an event comes. By default one idle().
  virtual void idleUntil(int64_t /*dueMicroseconds*/) { idle(); }
  // How long past its time a paced pass may wait: 0 while the card can be seen. Where nobody
  // sees it, passes may gather: the loop then sleeps that much longer and runs those that fell
  // due back to back, so that it wakes less often and the snow stays where it would have been.
  virtual int64_t passSlackMicroseconds() { return 0; }
  // Called on the tick's context when the tick has left work for the card flow (the play event
  // was signalled), so that a sleeping idle wakes for it.
  virtual void wakeCardFlow() {}
  // True once the user has asked to close the window; the card then ends as on "EXIT PROGRAM".
  virtual bool closeRequested() = 0;
  // Whether a key can still come to answer the fatal error report.
  virtual bool canWaitForKey() = 0;

  // The timer tick. takeTick starts calling handler(context) at the player rate; releaseTick
  // stops it (it may be called from inside the handler). holdTick/letTickRun bracket every
  // change the card flow makes to what the handler shares; they nest and may be called from
  // the handler itself.
  virtual void takeTick(TickHandler handler, void* context) = 0;
  virtual void releaseTick() = 0;
  virtual void holdTick() = 0;
  virtual void letTickRun() = 0;

  // The square-wave tone generator: frequency 1193180 / divisor while connected.
  virtual void setToneDivisor(uint16_t divisor) = 0;
  virtual void connectSpeaker(bool connected) = 0;

  // The end of the program: the tick given back, the speaker silent, the window closed, the
  // outputs written. Called once, last.
  virtual void endProgram(int status) = 0;

  // Every entry the player takes (for the tone log); called on the tick's context.
  virtual void toneEntryTaken(bool /*counted*/, uint16_t /*ticks*/, uint16_t /*divisor*/) {}
  // Card events (trace, pass shots).
  virtual void cardEvent(CardEvent /*event*/, int /*value*/) {}
  // Where a left press chooses something now (the open menu's buttons); empty when nothing
  // does. A backend whose pointer is a finger may move a press that lands close to one onto it.
  virtual void pointerTargets(std::span<const PointerTarget> /*targets*/) {}
  // The fatal report `line` is on the screen and the card waits for any key to end. A backend
  // whose user may have no keyboard lets a tap or a click answer it too.
  virtual void fatalReportShown(const std::string& /*line*/) {}

  // File input: the file opened for reading, byte by byte to its end. A read that has to wait
  // (a pipe or a FIFO with nothing written yet) calls wait() every few milliseconds, and ends
  // when the platform is asked to stop. Throws InputFileError. Null leaves the file to the
  // standard library, which may block while it waits.
  virtual std::unique_ptr<std::streambuf> openInputFile(const std::string& /*path*/,
                                                        InputWait /*wait*/) {
    return nullptr;
  }
};

// Holds the tick off for the lifetime of the guard.
class TickHold {
 public:
  explicit TickHold(Platform& platform) : platform_(platform) { platform_.holdTick(); }
  ~TickHold() { platform_.letTickRun(); }
  TickHold(const TickHold&) = delete;
  TickHold& operator=(const TickHold&) = delete;

 private:
  Platform& platform_;
};

}  // namespace xmas
