#include "io/stop_signals.h"

#include <csignal>

#include "common/errors.h"

namespace xmas {

namespace {

volatile std::sig_atomic_t pending = 0;

extern "C" void noteStopSignal(int signal) {
  if (pending == 0) pending = signal;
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

void exitOnStopSignal() {
  if (const int signal = pending; signal != 0) throw ProgramExit{stopSignalStatus(signal)};
}

}  // namespace xmas
