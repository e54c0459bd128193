// The progress of a long headless run on a terminal: one line redrawn in place with a bar, the
// percentage, the frames per second and the time left. Quiet when the stream is not a terminal (a log
// file or a pipe gets only the run's own closing line).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressBar {
 public:
  // `label` starts the line ("capturing"); `total` is the number of steps of the whole run.
  ProgressBar(std::FILE* stream, std::string label, int64_t total);
  // Redraws the line for `done` steps, at most five times a second; `note` follows the figures.
  void Update(int64_t done, const std::string& note = {});
  // Clears the line (before the closing line is written in its place).
  void Clear();
  bool Shown() const { return terminal_; }

  // The line for `done` of `total` steps after `seconds`, `width` characters of bar (what Update
  // draws; separate so that it can be checked).
  static std::string Line(const std::string& label, int64_t done, int64_t total, double seconds, int width);

 private:
  std::FILE* stream_;
  std::string label_;
  int64_t total_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
  size_t lastLength_ = 0;
};
