// Scene 4: the city street with two lanes of traffic, the exploding parked car, the greetings wheel
// and the picture over the view. Values below are functions of the local time t in milliseconds.
#pragma once

#include <cstdint>

#include "show/scene_context.h"
#include "show/show_math.h"

void DrawScene4(SceneContext& ctx, int32_t start);

namespace scene4 {

// Pale blue-grey range fog from 175 to 300 units (alpha 0, red 200, green 200, blue 250).
inline constexpr uint32_t kFogColour = show::PackArgb(0, 200, 200, 250);
inline constexpr float kFogStart = 175.0f;
inline constexpr float kFogEnd = 300.0f;
// The camera path runs 1000 ms behind the show clock.
inline constexpr int32_t kPathTimeOffset = 30000;
// Show time at which the third parked car explodes.
inline constexpr int32_t kExplosionShowTime = 65500;
// Number of wheel places (entries 0..17 of the text table).
inline constexpr int kWheelPlaces = 18;

// Traffic clock c = 0.02 * t (single precision) and the x of a car at offset o in each lane:
// lane 1: (trunc(o + c) rem 300) - 767; lane 2: -467 - (trunc(c - o) rem 300), where trunc drops
// the fraction and rem keeps the dividend's sign (lane 2 starts outside its cycle while c < o).
float TrafficClock(int32_t t);
float Lane1X(float o, float c);
float Lane2X(float o, float c);

// The picture's size factor v: 1 before 19000, shrinking to 0 at 20000, 0 through 38900 inclusive,
// then growing by 0.002 per ms.
float PictureSize(int32_t t);

// The wheel turns only after 22000 ms (exclusive).
bool WheelDrawn(int32_t t);
// Wheel turn A = 4w and wobble B = 20w in degrees, w = (t - 12500) * 0.005.
struct WheelAngles {
  float turn;
  float wobble;
};
WheelAngles WheelAnglesAt(int32_t t);
// Brightness of place i: sin((40i - A) degrees); negative is black.
float WheelBrightness(int i, const WheelAngles& angles);
// Position and turn of the text at place i.
struct TextPlacement {
  float x, y, z;
  float rx, ry, rz;
};
TextPlacement WheelText(int i, const WheelAngles& angles);

}  // namespace scene4
