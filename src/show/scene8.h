// Scene 8, town in the rain: the values of the scene as functions of its local time t (ms).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "show/scene_context.h"

void DrawScene8(SceneContext& ctx, int32_t start);

namespace scene8 {

// The particles of the rain table the scene moves and draws.
constexpr int kRainFirst = 0;
constexpr int kRainCount = 10000;
constexpr int32_t kPathOffset = 70000;  // camera path time = t + 70000

// Brightness of the title copies 1 .. 5.
constexpr std::array<float, 5> kEchoes = {1.0f, 0.5f, 0.25f, 0.1f, 0.05f};

// Light level L: 0.15; a strobe (t mod 2) while (t + 4000) mod 20000 < 500; a flash from 1.15 falling
// back to 0.15 over 1500 ms after each (t + 3000) mod 20000 = 0; faded to 0 over the last 2 seconds.
float LightLevel(int32_t t);
// Fog colour 0x00RRGGBB from L: red L 833.33.., green L 1000, blue L 666.66.., each truncated and capped
// at 255 (and floored at 0).
uint32_t FogColour(float level);
// Brightness k of the title, or none when it is not drawn (t = 2000, t = 4000, t >= 5000).
std::optional<float> TitleBrightness(int32_t t);

}  // namespace scene8
