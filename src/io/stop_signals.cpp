/*
 * Signals are turned into a stored number that ordinary code polls, because throwing or cleaning
 * up inside a handler is not allowed. The handler and the rest of the program share just two
 * variables, both usable from a handler.
 */
#include "io/stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "common/errors.h"

namespace xmas {

namespace {

volatile std::sig_atomic_t pending = 0;
std::atomic<int> wakeDescriptor{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

extern "C" void noteStopSignal(int signal) {
  // The first signal wins: SIGINT followed by SIGTERM still gives status 130. Nothing resets the
  // value, so later checks keep reporting it.
  if (pending == 0) pending = signal;
  if (const int descriptor = wakeDescriptor.load(); descriptor >= 0) {
    const int interrupted = errno;  // the interrupted code may be about to read its own
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
    errno = interrupted;
  }
}

}  // namespace

void installStopSignals() {
  struct sigaction action = {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int pendingStopSignal() {
  return pending;
}

void wakeOnStopSignal(int eventDescriptor) {
  wakeDescriptor.store(eventDescriptor);
}

void exitOnStopSignal() {
  if (const int signal = pending; signal != 0) throw ProgramExit{stopSignalStatus(signal)};
}

}  // namespace xmas
