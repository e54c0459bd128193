// Scene 9, cube mosaic: the values of the scene as functions of its local time t (ms).
#pragma once

#include <cstdint>
#include <optional>

#include "show/scene_context.h"

void DrawScene9(SceneContext& ctx, int32_t start);

namespace scene9 {

constexpr int kSide = 10;  // 10 x 10 cells

enum class CellPhase { Flight, Landed, Sliding, Resting };

// A cube's pose, as passed to SetWorldInversePose: position, then pitch, yaw, roll in degrees.
struct Pose {
  float x = 0, y = 0, z = 0;
  float pitch = 0, yaw = 0, roll = 0;
  CellPhase phase = CellPhase::Flight;
};

// Pose of the cube of row m and column c (cell j = m + 10 c, landing at t = 200 j, resting values
// y0 = 500 + 100 c, z0 = 500 + 100 m):
//   flight   t <= 200 j            swinging in on theta = (0.5 t - 100 j) 1.57 / (100 j) 8, tumbling;
//   landed   200 j < t <= 200 j + 100   (0, y0, z0);
//   sliding  200 j + 100 < t <= 200 j + 300   x = 60 sin(0.0314 s) + s sin(0.0157 s), s = (t - 200 j - 100) div 2;
//   resting  afterwards            (100, y0, z0).
// Cell 0 at t = 0 would divide zero by zero; it is given its landed pose, which its motion continues.
Pose CellPose(int32_t t, int m, int c);

// Alpha of the black fade-in (t < 510) and of the fade-out (t > 20000); none outside those times.
std::optional<int> FadeInAlpha(int32_t t);
std::optional<int> FadeOutAlpha(int32_t t);

}  // namespace scene9
