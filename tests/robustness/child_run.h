// Runs a piece of a test in a child process with a time limit, so that a call that blocks, crashes or
// aborts fails that case alone, with a reason, instead of hanging or ending the whole test program.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace robustness {

struct ChildResult {
  bool finished = false;  // false: still running at the time limit, then killed
  int exitCode = -1;      // when it exited normally
  int signal = 0;         // when a signal ended it
  std::string Describe() const {
    if (!finished) return "did not finish in time (blocked or hung)";
    if (signal != 0) return "ended by signal " + std::to_string(signal);
    return "exited with " + std::to_string(exitCode);
  }
};

// Starts `body` in a child process; its return value is the child's exit code. The child never
// returns into the test framework. -1 when no process could be made.
inline pid_t StartChild(const std::function<int()>& body, std::chrono::milliseconds limit) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(static_cast<unsigned>(limit.count() / 1000 + 5));  // a backstop should the parent be gone
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code);
  }
  return pid;
}

// Waits for a child started at `start`; kills it once `limit` has passed since then.
inline ChildResult WaitChild(pid_t pid, std::chrono::steady_clock::time_point start,
                             std::chrono::milliseconds limit) {
  ChildResult result;
  if (pid < 0) return result;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > start + limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.finished = true;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

inline ChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  return WaitChild(StartChild(body, limit), start, limit);
}

}  // namespace robustness
