// Scene 2: a trail of nine flake rings mirrored into four quadrants, over a darkening background.
// Values below are functions of the local time t, or of the shifted time u = t + 1500.
#pragma once

#include <array>
#include <cstdint>

#include "show/scene_context.h"

class Toolkit;

// The ring trail's state: six histories of 300 entries (phase x, y, z in degrees, centre x, y, z), shifted
// by one entry every frame the trail is drawn.
struct RingTrail {
  std::array<std::array<float, 300>, 6> ringHistory{};
};

void DrawScene2(SceneContext& ctx, int32_t start);
// One frame of the trail at oscillation clock p: shifts the histories, then draws nine rings of ten flakes
// in four mirrored quadrants.
void DrawRingTrail(Toolkit& toolkit, RingTrail& trail, float p);

namespace scene2 {

// u = t + 1500 (saturated at the top of the 32-bit range).
inline int32_t ShiftedTime(int32_t t) { return t > INT32_MAX - 1500 ? INT32_MAX : t + 1500; }

// The faint picture of slot 5 is drawn only while 2000 < u < 12000 (both bounds exclusive).
bool PictureDrawn(int32_t u);
// The rings' view: drift along x (0, then -0.01 per ms from u = 2000, -30 from u = 5000),
// depth (u div 400) - 100, roll 0.000125 * u radians.
float ViewDriftX(int32_t u);
float ViewDepth(int32_t u);
float ViewRoll(int32_t u);
// The oscillation clock p = (u div 16) + 420.
float Clock(int32_t u);
// The white wash of the last second: drawn while u > 12500, level (u - 12500) / 7000.
float WashLevel(int32_t u, bool* drawn);

// History indices of the ring trail.
enum History { kPhaseX = 0, kPhaseY, kPhaseZ, kCentreX, kCentreY, kCentreZ };
// The six values that enter entry 0 of the histories at clock p.
std::array<float, 6> NewHistoryValues(float p);

// Ring j (0 innermost .. 8): the history entry it reads, its radius, opacity and quad scale.
struct Ring {
  int entry;
  float radius;
  float opacity;
  float scale;
};
Ring RingAt(int j);

}  // namespace scene2
