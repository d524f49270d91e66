/*
 * Turns tone entries into ticks and timer divisors, packs them into a byte ring and plays them
 * back from the timer tick. The card flow appends at the tail while playerTick takes from the
 * head, so ring access outside the tick needs a TickHold. When the ring is empty and the current
 * entry has run out, the tick stops the player itself.
 */
#include "music/music_queue.h"

#include <algorithm>
#include <new>

#include "common/errors.h"

namespace xmas {

namespace {

struct QueuedEntry {
  bool counted = false;
  uint16_t ticks = 0;
  uint16_t divisor = 0;
};

uint16_t ticksOf(uint16_t units) {
  // 200 units become 300 ticks and 25 become 37; longer results are capped at 65535 instead of
  // wrapping.
  return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{units} + units / 2u, 0xFFFF));
}

uint16_t divisorOf(const ToneEntry& entry) {
  // Silence is settled first, so 0 neither fails the lower limit nor reaches the division.
  if (entry.frequency == 0 || !entry.counted) return SILENT_DIVISOR;
  if (entry.frequency < LOWEST_FREQUENCY) raise(ErrorCode::IllegalFunctionCall);
  return static_cast<uint16_t>(TIMER_CLOCK_HZ / entry.frequency);
}

uint8_t& ringByte(MusicQueue& q, int offset) {
  // 192 is not a multiple of 5, so an entry can straddle the end: one starting at 190 uses bytes
  // 190, 191, 0, 1 and 2.
  return q.ring[static_cast<std::size_t>((q.firstByte + offset) % QUEUE_BYTES)];
}

void writeEntry(MusicQueue& q, const QueuedEntry& e) {
  const int at = q.usedBytes;
  ringByte(q, at) = e.counted ? 1 : 0;
  ringByte(q, at + 1) = static_cast<uint8_t>(e.ticks & 0xFF);
  ringByte(q, at + 2) = static_cast<uint8_t>(e.ticks >> 8);
  ringByte(q, at + 3) = static_cast<uint8_t>(e.divisor & 0xFF);
  ringByte(q, at + 4) = static_cast<uint8_t>(e.divisor >> 8);
  q.usedBytes = static_cast<uint8_t>(q.usedBytes + QUEUE_ENTRY_BYTES);
}

QueuedEntry takeEntry(MusicQueue& q) {
  QueuedEntry e;
  e.counted = ringByte(q, 0) != 0;
  e.ticks = static_cast<uint16_t>(ringByte(q, 1) | ringByte(q, 2) << 8);
  e.divisor = static_cast<uint16_t>(ringByte(q, 3) | ringByte(q, 4) << 8);
  q.firstByte = static_cast<uint8_t>((q.firstByte + QUEUE_ENTRY_BYTES) % QUEUE_BYTES);
  q.usedBytes = static_cast<uint8_t>(q.usedBytes - QUEUE_ENTRY_BYTES);
  return e;
}

void onTick(void* context) {
  playerTick(*static_cast<MusicQueue*>(context));
}

void countDownPassOn(MusicQueue& q) {
  // The first tick brings 8 to 0; after that the byte wraps to 248 and reaches 0 again 32 ticks
  // later.
  q.passOnCounter = static_cast<uint8_t>(q.passOnCounter - PASS_ON_STEP);
  if (q.passOnCounter == 0) ++q.ticksPassedOn;
}

// Counting the entry just taken, exactly `threshold` counted entries were waiting.
void signalIfLow(MusicQueue& q) {
  const PlayEvent& e = q.event;
  // Equality, not "at most", gives one signal as the count falls past the threshold instead of one
  // for each later entry.
  if (e.signallingEnabled.load() && q.countedWaiting.load() == static_cast<uint16_t>(e.threshold)) {
    q.event.signalled.store(true);
    q.platform.wakeCardFlow();
  }
}

}  // namespace

MusicQueue::MusicQueue(Platform& platform_, PlayEvent& event_)
    : platform(platform_), event(event_), ring(new (std::nothrow) uint8_t[QUEUE_BYTES]) {
  if (!ring) raise(ErrorCode::OutOfMemory);
}

bool tryEnqueue(MusicQueue& queue, const ToneEntry& entry) {
  TickHold hold(queue.platform);
  if (queue.usedBytes > QUEUE_ACCEPT_LIMIT) return false;
  // divisorOf may raise, but it is evaluated before writeEntry runs, so the ring and the count are
  // then unchanged.
  writeEntry(queue, QueuedEntry{entry.counted, ticksOf(entry.duration), divisorOf(entry)});
  // A separate load and store: the hold keeps the tick from changing the count in between.
  if (entry.counted) queue.countedWaiting.store(static_cast<uint16_t>(queue.countedWaiting + 1));
  return true;
}

bool isBusy(const MusicQueue& queue) {
  return queue.countedWaiting.load() >= 2 || queue.ticksLeft.load() >= 2;
}

int queuedEntries(const MusicQueue& queue) {
  TickHold hold(queue.platform);
  return queue.usedBytes / QUEUE_ENTRY_BYTES;
}

void startPlayer(MusicQueue& queue) {
  TickHold hold(queue.platform);
  if (queue.running) return;
  queue.running = true;
  // The tick keeps this pointer, so the queue must stay alive until the player has stopped.
  queue.platform.takeTick(&onTick, &queue);
  queue.platform.connectSpeaker(true);
}

void stopPlayer(MusicQueue& queue) {
  TickHold hold(queue.platform);
  queue.firstByte = 0;
  queue.usedBytes = 0;
  queue.countedWaiting = 0;
  queue.ticksLeft = 0;
  queue.running = false;
  queue.platform.connectSpeaker(false);
  queue.platform.releaseTick();
}

void playerTick(MusicQueue& queue) {
  uint16_t left = queue.ticksLeft.load();
  if (left != 0) queue.ticksLeft.store(--left);
  // Also true on the first tick after a start, which therefore takes an entry at once.
  if (left == 0) {
    if (queue.usedBytes == 0) {
      stopPlayer(queue);
    } else {
      const QueuedEntry e = takeEntry(queue);
      if (e.counted) {
        // Must come before the decrement, since the threshold is compared with a count that
        // includes this entry.
        signalIfLow(queue);
        queue.countedWaiting.store(static_cast<uint16_t>(queue.countedWaiting - 1));
      }
      queue.ticksLeft.store(e.ticks);
      queue.platform.setToneDivisor(e.divisor);
      queue.platform.toneEntryTaken(e.counted, e.ticks, e.divisor);
    }
  }
  countDownPassOn(queue);
}

}  // namespace xmas
