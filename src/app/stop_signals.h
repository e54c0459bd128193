// Ctrl-C and SIGTERM during a long headless run: while a StopSignals lives, either signal sets a flag
// the run checks once per frame, so it can stop cleanly (remove what it was writing, say so) instead
// of being killed halfway through a file.
#pragma once

#include <atomic>
#include <csignal>

class StopSignals {
 public:
  StopSignals();   // installs the handlers
  ~StopSignals();  // puts back the ones before
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The flag the handlers set; it stays set once a signal came.
  const std::atomic<bool>& Flag() const;
  // The signal that came (SIGINT or SIGTERM), 0 while none did.
  int Signal() const;
  // How a user knows the signal that came: "Ctrl-C" or "SIGTERM".
  const char* SignalName() const;
  // The exit status of a run it stopped, as a shell gives a process the signal ended: 128 + the signal
  // (130 for Ctrl-C, 143 for SIGTERM).
  int ExitCode() const;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};
