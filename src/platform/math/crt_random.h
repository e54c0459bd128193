// The show's one pseudo-random sequence: the classic C runtime linear congruential generator
// (state = state * 214013 + 2531011, value = bits 16..30 of the state), seeded with 1 and never
// reseeded, so every run draws the same numbers in the same order.
#pragma once

#include <cstdint>

namespace m3d {

class CrtRandom {
 public:
  static constexpr int kMax = 32767;
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }
  uint32_t State() const { return state_; }
  void SetState(uint32_t s) { state_ = s; }

 private:
  uint32_t state_ = 1;
};

// The sequence shared by start-up tables, loading frames, particles and scenes.
CrtRandom& SharedRandom();
// Shorthand for SharedRandom().Next(): 0..32767.
inline int Rand() { return SharedRandom().Next(); }

}  // namespace m3d
