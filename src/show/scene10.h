// Scene 10, sand figure and flag: the values of the scene as functions of its local time t (ms).
#pragma once

#include <cstdint>
#include <optional>

#include "show/scene_context.h"

void DrawScene10(SceneContext& ctx, int32_t start);

namespace scene10 {

constexpr int kFlagSide = 50;              // 50 x 50 grid points
constexpr uint32_t kFogColour = 0x00646400u;  // red 100, green 100, blue 0, alpha 0
constexpr int32_t kPathOffset = 110000;    // camera path time = t + 110000

// The black fades of the scene: in over the first 510 ms (255 - 0.5 t), out over the last 5.1 s
// (0.05 (t - 27000)); a fade that is not drawn is empty.
struct Fades {
  std::optional<int> in;
  std::optional<int> out;
};
Fades FadeAlphas(int32_t t);

// Phase of the flag: 0.01 t.
float FlagPhase(int32_t t);

}  // namespace scene10
