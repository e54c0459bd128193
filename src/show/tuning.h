// The ten tuning values: integers, all 1 after start-up and never changed while the show runs. tuning[1]
// is a tilt in degrees about the x axis (the overlay, and the pictures of Scenes 4, 7 and 9); tuning[0]
// to tuning[2] nudge the flag's place in Scene 10 by a tenth of a unit each.
#pragma once

#include <array>
#include <cstdint>

#include "render/conventions.h"

constexpr int kTuningValues = 10;
using Tuning = std::array<int32_t, kTuningValues>;

// The values start-up sets.
inline Tuning StartupTuning() {
  Tuning t;
  t.fill(1);
  return t;
}

// tuning[1] as a tilt in radians.
inline float TuningTilt(const Tuning& t) { return static_cast<float>(t[1]) * render::kRadiansPerDegree; }
