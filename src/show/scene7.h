// Scene 7, tunnel flight: the values of the scene as functions of its local time t (ms).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "show/scene_context.h"

void DrawScene7(SceneContext& ctx, int32_t start);

namespace scene7 {

// Subsets of the tunnel mesh (slot kTunnelMesh): 0, 1 and 2 are the opaque segments of those kinds, 3 and
// 4 the see-through parts of kinds 2 and 4, then the two rings and the two structure parts.
constexpr uint32_t kSeeThroughOfKind2 = 3;
constexpr uint32_t kSeeThroughOfKind4 = 4;
constexpr uint32_t kRingSubsets[2] = {5, 6};
constexpr uint32_t kStructureSubsets[2] = {7, 8};

// Kind of each tunnel segment: 0, 1, 2 draw the opaque subset of that number (2 also the see-through
// subset 3); 4 draws only the see-through subset 4.
constexpr std::array<int, 40> kLayout = {
    0,                       // 0
    1, 1, 1, 1, 1, 1, 1, 1,  // 1 .. 8
    2, 2, 2, 2, 2, 2,        // 9 .. 14
    4, 4, 4, 4, 4, 4,        // 15 .. 20
    2, 2,                    // 21, 22
    1, 1,                    // 23, 24
    2, 2, 2,                 // 25 .. 27
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 28 .. 39
};
constexpr int kWindow = 16;  // segments visible at once

// a = t / 1200 (single precision): the camera's angle about the tunnel axis.
float CircleAngle(int32_t t);
// b = 0.02 t: distance travelled, also the camera roll in degrees.
float Travel(int32_t t);
// n = trunc(b / 27): whole segments travelled; window position i shows layout entry i + n.
int32_t LayoutWindow(int32_t t);
// Segment kind at window position i, or -1 outside the layout table.
int SegmentKind(int32_t t, int i);
// Depths of the two placements of window position i: the rings (spacing 26) and the segments (27).
float RingDepth(int32_t t, int i);
float SegmentDepth(int32_t t, int i);
// Light level: 0.2, strobing between 0 and 1 (t mod 2) while t mod 8000 < 500.
float LightLevel(int32_t t);
// Size factor of the centre picture: 1 until 10340, then shrinking to 0 at 10595.
float PictureScale(int32_t t);
// Alpha of the black fade, (t - 10340) div 2; none at or before 10340.
std::optional<int> FadeAlpha(int32_t t);

}  // namespace scene7
