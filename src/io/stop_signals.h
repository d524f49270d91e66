#pragma once
// SIGINT, SIGTERM and SIGHUP end the card in every phase. The handlers only note the signal;
// each backend looks at it wherever the card waits (its event pump, idle(), a stalled file
// read) and ends the run there, so outputs are completed and the terminal is restored.

namespace xmas {

// Installs the handlers (without SA_RESTART, so a blocking call returns with EINTR).
void installStopSignals();
// The first stop signal received, or 0.
int pendingStopSignal();
// The exit status for a stop signal: 128 + its number (130 for SIGINT, 143 for SIGTERM).
constexpr int stopSignalStatus(int signal) {
  return 128 + signal;
}
// Throws ProgramExit with the status when a stop signal is pending.
void exitOnStopSignal();
// A stop signal also writes a count of 1 to this eventfd (-1: none), so that a wait watching it
// ends at once whichever thread the signal interrupted.
void wakeOnStopSignal(int eventDescriptor);

}  // namespace xmas
