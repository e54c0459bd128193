// Scene 6, twin models and text strips: the values of the scene as functions of its local time t (ms),
// computed in 32-bit floats from t unless a comment says otherwise.
#pragma once

#include <cstdint>

#include "show/scene_context.h"

void DrawScene6(SceneContext& ctx, int32_t start);

namespace scene6 {

// The one subset of the model (mesh slot kCharMesh) drawn without the scrolling texture.
constexpr uint32_t kUnscrolledSubset = 2;

// Roll of the view in radians: (t - 150) / 15000 - 0.5, the last subtraction in double precision.
float Roll(int32_t t);
// Depth offset of the view: -200 before 1000 ms, rising to 0 at 2000 ms, then 0.
float ViewDepth(int32_t t);
// zc, the model's depth: beyond the far plane before 4000 ms, swinging in from 3250 to 250 until 4900,
// 250 until 14000, then rushing past the viewer.
float ModelDepth(int32_t t);
// Yaw of the model in radians: 180 degrees at t = 0, turning 12.5 degrees per second.
float ModelYaw(int32_t t);
// v offset of the scrolling texture: 0.05 t (-0.01).
float TextureScroll(int32_t t);
// Green of the glow row: 0.00002 t before 3000 ms, then 0.06.
float GlowGreen(int32_t t);
// x of glow n (0..12): ((t + 100 n) rem 800) - 400.
int32_t GlowX(int32_t t, int n);
// Height of the scan band above the screen centre (drawn only from 3000 ms): 6 - (t rem 3000) / 180.
float ScanHeight(int32_t t);
// s of the text strip: ((t div 12) - 200) rem 440, both with the dividend's sign (negative before 2400).
int32_t TextStripS(int32_t t);
// Number of text strip quads: 1 before 7700 ms, 3 from then on.
int TextStripCount(int32_t t);

}  // namespace scene6
