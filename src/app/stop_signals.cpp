/*
 * Turns SIGINT and SIGTERM into a flag and a signal number that a running loop can poll. A plain
 * handler function has no object to write to, so both live at namespace scope and are shared by
 * StopSignals instances.
 */
#include "app/stop_signals.h"

namespace {

std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free);  // safe to set from a signal handler

void OnStopSignal(int signal) {
  // The number is stored before the flag, so code that sees the flag set finds the signal
  // recorded.
  stopSignal = signal;
  stopRequested.store(true);
}

}  // namespace

StopSignals::StopSignals() {
  // Cleared before the handlers go in, so a signal arriving during construction is not lost.
  stopRequested.store(false);
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
}

const std::atomic<bool>& StopSignals::Flag() const { return stopRequested; }

int StopSignals::Signal() const { return stopSignal; }

const char* StopSignals::SignalName() const { return stopSignal == SIGTERM ? "SIGTERM" : "Ctrl-C"; }

int StopSignals::ExitCode() const { return 128 + (stopSignal == SIGTERM ? SIGTERM : SIGINT); }
