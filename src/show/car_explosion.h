// The car explosion: every subset of the car mesh flies off as a body, 59 animated flame sprites are
// thrown the same way, and five more flames burn around the origin for 1.5 seconds. Bodies move by a
// fixed step per frame.
#pragma once

#include <array>
#include <cstdint>

#include "assets/show_files.h"

class Toolkit;

struct DebrisBody {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float dragX = 0, gravity = 0, dragZ = 0;
  float prevY = 0;
};

// The explosion's state: the bodies fly on from frame to frame.
struct CarExplosion {
  std::array<DebrisBody, 40> debrisBodies{};
  std::array<DebrisBody, 60> flameBodies{};
};

// One frame of the explosion at explosion time s (ms) around (x, y, z).
void DrawCarExplosion(Toolkit& toolkit, CarExplosion& explosion, float s, float x, float y, float z);

namespace explosion {

inline constexpr int kFlames = 59;  // of the 60 flame bodies, the first 59 are used
inline constexpr int kBurstFlames = 5;
inline constexpr int kFirstPictureSlot = slots::kFirstExplosion;  // exp01 .. exp15 in slots 50 .. 64
inline constexpr int kPictures = 15;
inline constexpr float kBurstEndMs = 1500.0f;
inline constexpr float kLaunchWindowMs = 100.0f;

// Places a body at the origin with a random velocity: draws r1, r2, r3 from the shared sequence;
// vx = (r3 mod 1001) * 0.001 - 0.5, vy = (r2 mod 1001) * 0.001 * 4, vz = (r1 mod 1001) * 0.001 - 0.5.
void LaunchBody(DebrisBody& body, float x, float y, float z);

// One frame of a body at explosion time s with origin (x, y, z) and floor y - 10. The body is
// relaunched first unless it is inside the box (|x|, |z| <= 1000, y >= -100) and s >= 100.
void StepBody(DebrisBody& body, float s, float x, float y, float z);

// Picture slot of flame j at time s: 50 + (trunc(0.01 s + 2000 + 50 j) rem 15).
int FlameSlot(float s, int j);
// Scale of flame j: 0.01 cos((2880 + 72 j) degrees) + 0.02.
float FlameScale(int j);
// Picture slot and scale of burst flame m (angle 72 m degrees).
int BurstSlot(float s, int m);
float BurstScale(int m);

}  // namespace explosion
