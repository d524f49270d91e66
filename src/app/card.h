#pragma once
// The card's records, each existing once per run, and the step boundaries of the card flow.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/surface.h"
#include "music/carol_sequence.h"
#include "music/music_interpreter.h"
#include "music/music_queue.h"
#include "music/play_event.h"
#include "platform/platform.h"

namespace xmas {

constexpr int FLAKE_COUNT = 200;

struct Flake {
  int16_t x = 0;      // left pixel column, 1..640
  int16_t y = 0;      // lower pixel row, 0..350
  int16_t speed = 0;  // pixels per pass, 1..5
};

// Indexed 1..FLAKE_COUNT; slot 0 is never used.
using FlakeTable = std::array<Flake, FLAKE_COUNT + 1>;

// The fixed 24-bit sequence behind the snowfall; never reseeded.
struct RandomSequence {
  uint32_t seed = 0x50000;
};

// A number the card can be given, by an option or the page's address, and its range: the same
// for both.
struct NumberOption {
  const char* name;  // without the dashes: "fps"
  double least;
  double most;
  bool whole;
  // The value all of `text` says, when it is a number in range; nullopt otherwise.
  std::optional<double> read(std::string_view text) const;
  // "fps wants a whole number from 0 to 1000", for a value refused.
  std::string wants() const;
};

// Snow passes per second; 0 is as fast as the machine goes.
constexpr NumberOption PASSES_PER_SECOND{"fps", 0, 1000, true};
// The least time the title stays, in seconds.
constexpr NumberOption TITLE_SECONDS{"title-seconds", 0, 60, false};

struct CardOptions {
  std::string picturePath = "xmas.ddr";
  int passesPerSecond = 30;  // 0: unpaced, up to MAX_PASSES_PER_SECOND
  static constexpr int MAX_PASSES_PER_SECOND = static_cast<int>(PASSES_PER_SECOND.most);
  std::string greeting;  // the title's first line in UTF-8; empty for "Merry Christmas"
  // The title's second line in UTF-8; empty for "From Velmontra Labs!", or for no second line
  // when there is a greeting.
  std::string from;
  // How long the title stays at least, from when its words are drawn, 0..60 seconds; 0 is the
  // card's own timing. Not given: 5 with the card's own words, the card's own timing without.
  std::optional<float> titleSeconds;
};

struct Card {
  Card(Platform& platform, Surface& surface, CardOptions options = {});
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  Platform& platform;
  Surface& surface;
  CardOptions options;
  PlayEvent playEvent;
  MusicQueue musicQueue;
  MusicState musicState;
  CarolSequence carols;
  RandomSequence random;
  FlakeTable flakes{};
  int16_t referenceX = 0;  // the pointer position against which movement is detected
  int16_t referenceY = 0;
  int32_t passNumber = 0;
};

// A step boundary of the card flow: a due play event is delivered here.
void cardStep(Card& card);
// A step boundary that also lets the platform pump its window events; a closed window ends the
// card as "EXIT PROGRAM" does.
void cardPump(Card& card);
// One pass of a waiting loop: a pumping step boundary, then the platform's idle.
void cardIdle(Card& card);
// The same for a loop next due at `dueMicroseconds` on the platform's steady clock.
void cardIdleUntil(Card& card, int64_t dueMicroseconds);

}  // namespace xmas
