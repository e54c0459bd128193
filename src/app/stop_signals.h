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

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};
