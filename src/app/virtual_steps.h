// The frame times of a run on the virtual clock: a fixed step per frame from the start at a frame rate,
// with one more frame exactly at each time the run is asked to reach. Headless runs render a frame at
// every time this gives, so frame-dependent effects evolve as they would at that rate.
#pragma once

#include <cstdint>

// The frame grid of a rate from a start: frame k at startMs + k * 1000 / fps ms (rounded down), and how
// many of its frames lie before `ms` (the smallest k whose frame is at or after it).
inline int32_t GridFrameTime(int32_t startMs, int64_t k, int fps) {
  return static_cast<int32_t>(startMs + k * 1000 / fps);
}
inline int64_t GridFramesBefore(int32_t startMs, int32_t ms, int fps) {
  return ms <= startMs ? 0 : (static_cast<int64_t>(ms - startMs) * fps + 999) / 1000;
}

class VirtualSteps {
 public:
  VirtualSteps(int32_t startMs, int fps) : start_(startMs), fps_(fps > 0 ? fps : 60) {}

  // The frames on the way to `targetMs`, one per call: the grid times before it, then `targetMs`
  // itself; then false once, after which the next target may be asked for.
  bool Next(int32_t targetMs, int32_t* frameMs) {
    if (arrived_) {
      arrived_ = false;
      return false;
    }
    const int64_t t = GridFrameTime(start_, index_, fps_);
    if (t < targetMs) {
      ++index_;
      *frameMs = static_cast<int32_t>(t);
      return true;
    }
    if (t == targetMs) ++index_;  // the grid frame that falls exactly on the target is this one
    *frameMs = targetMs;
    arrived_ = true;
    return true;
  }

 private:
  int32_t start_;
  int fps_;
  int64_t index_ = 0;
  bool arrived_ = false;
};
