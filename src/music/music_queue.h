#pragma once
// The background queue of tone entries and the player that sounds them on the timer tick.
// The card flow appends entries; the tick takes them one by one, drives the tone generator and
// signals the play event when the queue runs low.

#include <atomic>
#include <cstdint>
#include <memory>

#include "music/play_event.h"
#include "platform/platform.h"

namespace xmas {

// What the interpreter hands over: a frequency in whole hertz (0 is silence) and a duration in
// units of 1.5 player ticks.
struct ToneEntry {
  bool counted;  // a note or a rest; false for the silent gap after a note
  uint16_t frequency;
  uint16_t duration;
};

// The ring keeps 5-byte entries (counted flag, ticks, divisor) in 192 bytes and accepts one
// only while at most 187 bytes are in use, so it holds at most 38.
constexpr int QUEUE_BYTES = 192;
constexpr int QUEUE_ENTRY_BYTES = 5;
constexpr int QUEUE_ACCEPT_LIMIT = 187;
constexpr int QUEUE_CAPACITY = 38;
// 1193180 div 65535: about 66 kHz, above hearing, so silence needs no speaker switching.
constexpr uint16_t SILENT_DIVISOR = 18;
// Lower frequencies would need a divisor beyond 16 bits.
constexpr uint16_t LOWEST_FREQUENCY = 37;
// The system clock runs at 1/32 of the player's rate: the counter drops by 8 and wraps at 256.
constexpr uint8_t PASS_ON_START = 8;
constexpr uint8_t PASS_ON_STEP = 8;

struct MusicQueue {
  // Reserves the ring; "Out of memory" when that fails.
  explicit MusicQueue(Platform& platform, PlayEvent& event);
  MusicQueue(const MusicQueue&) = delete;
  MusicQueue& operator=(const MusicQueue&) = delete;

  Platform& platform;
  PlayEvent& event;
  // Guarded by the tick hold-off.
  std::unique_ptr<uint8_t[]> ring;
  uint8_t firstByte = 0;  // offset of the oldest entry
  uint8_t usedBytes = 0;
  // Read by isBusy without the hold-off, so each is read whole.
  std::atomic<uint16_t> countedWaiting{0};  // the entry now sounding is no longer counted
  std::atomic<uint16_t> ticksLeft{0};       // of the entry now sounding; 0 when none
  std::atomic<bool> running{false};         // the player owns the tick
  // Runs on across stops and starts: the very first tick of the program is passed on.
  uint8_t passOnCounter = PASS_ON_START;
  uint32_t ticksPassedOn = 0;
};

// Converts and appends; false when the queue is full (nothing changes then). A counted entry of
// 1..36 Hz is "Illegal function call".
bool tryEnqueue(MusicQueue& queue, const ToneEntry& entry);
// More than one counted entry waiting, or more than one tick of the current entry left.
bool isBusy(const MusicQueue& queue);
int queuedEntries(const MusicQueue& queue);
// Takes the tick and connects the speaker, unless the player is running.
void startPlayer(MusicQueue& queue);
// Cuts off what is queued, disconnects the speaker and gives the tick back.
void stopPlayer(MusicQueue& queue);
// One timer tick; runs on the tick's context.
void playerTick(MusicQueue& queue);

}  // namespace xmas
