// The jittering noise picture of Scenes 6 and 9: its place moves by whole units every frame, from two
// draws of the shared random sequence.
#pragma once

#include "platform/math/crt_random.h"

// Offset from a random draw r: ((r rem 800) div 100) - 4, so -4 .. 3.
inline int NoiseOffset(int r) { return ((r % 800) / 100) - 4; }

struct NoiseJitter {
  float x, y;
};

// Draws r1 then r2 from the shared sequence; x comes from the second draw and y from the first, as the
// show pairs them.
inline NoiseJitter DrawNoiseJitter() {
  const int r1 = m3d::Rand();
  const int r2 = m3d::Rand();
  return {static_cast<float>(NoiseOffset(r2)), static_cast<float>(NoiseOffset(r1))};
}
