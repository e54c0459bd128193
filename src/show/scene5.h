// Scene 5: two aircraft over the town and a scrolling grass floor, a cut at 8000 ms with a flash and
// an inversion, a fog that changes colour, darkening models and a fade to black. Values below are
// functions of the local time t in milliseconds.
#pragma once

#include <cstdint>

#include "show/scene_context.h"

void DrawScene5(SceneContext& ctx, int32_t start);

namespace scene5 {

// Mesh subsets the scene draws: the section of the town, and the aircraft's body and propeller.
inline constexpr uint32_t kTownSection = 20;
inline constexpr uint32_t kAircraftBody = 0;
inline constexpr uint32_t kPropeller = 1;

// Local time of the cut.
inline constexpr int32_t kCutTime = 8000;

// The view before and after the cut (arguments of SetViewMatrix).
struct View {
  float x, y, z;
  float rx, ry, rz;
};
View ViewAt(int32_t t);

// Model brightness d: 1 through 13000, then falling by 1/3000 per ms (0 at 16000, negative after).
float Brightness(int32_t t);

// Fog colour (alpha 0) and end distance: pale blue turning green-grey over the first 5000 ms,
// each channel trunc(...) kept to its low eight bits. The start is always 300.
uint32_t FogColour(int32_t t);
float FogEnd(int32_t t);
inline constexpr float kFogStart = 300.0f;

// Level w of the white flash quad and whether one is drawn: 1 falling to 0 before 1000;
// rising 0..1 for 7900 < t < 8000; 0.7 falling in [8000, 8500) (negative, adding nothing, after 8350).
float FlashLevel(int32_t t, bool* drawn);

// Inversion colour c for 8000 <= t < 10040: 255 at the cut, falling to 0 at 10039.
int32_t InversionLevel(int32_t t, bool* drawn);

// Opacity of the black fade for t > 16490: trunc(0.5 * (t - 16490)), 255 at 17000.
int32_t FadeAlpha(int32_t t, bool* drawn);

}  // namespace scene5
