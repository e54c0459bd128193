// Where the scenes put things, as the meshes and the camera path need to know it. The numbers
// are the placements the scenes use; the meshes are built around them.
#pragma once

#include <cmath>

#include "showmath.h"

namespace assetgen::layout {

// Scene 4: the city model's placement, the traffic lanes and the parked cars.
inline const Vec3 kCityOrigin{-617, 280, 235};
constexpr float kLaneY = 88;          // car origin height (bottom of the wheels)
constexpr float kLane1Z = 246, kLane2Z = 258;
constexpr float kLaneXMin = -767, kLaneXMax = -467;
constexpr float kParkedY = 89.5f;     // parked cars stand on the raised lot
constexpr float kParkedZ = 309;
inline const float kParkedX[3] = {-566, -578, -554};  // the third one explodes
constexpr float kExplosionPathTime = 64500;          // camera path time of the blast

// Scene 6: the twin models (upright at height 20, reflected at -103): the model's base
// lies on the mirror plane between them, 61.5 units below its origin.
constexpr float kCharBaseY = -61.5f;

// Scene 9: mosaic cells. The cube of cell (m, c) rests where the inverse of the pose
// (100, 500 + 100 c, 500 + 100 m) puts it: at (-100, -500 - 100 c, -500 - 100 m).
constexpr float kMosaicRestX = -100;
inline Vec3 MosaicCell(int m, int c) { return {kMosaicRestX, -500.0f - 100.0f * c, -500.0f - 100.0f * m}; }

// Scene 10: the flag's placement and its grid.
inline Mat4 FlagPlacement() {
    return Placement(1 * 0.1f + 3.212786f, 1 * 0.1f + 30.355814f, 1 * 0.1f + 4.220521f, 2.8274336f,
                     -4.3982296f, -0.08726647f);
}
// Grid point (i, j) of the flag's 50 x 50 grid at a phase, in the flag's own space.
inline Vec3 FlagLocalPoint(int i, int j, float phase, int rows = 50, int columns = 50) {
    const float k = 0.017453292f;
    float A = phase * 50, B = phase * 45.82734f;
    float f = static_cast<float>(i) / rows, g = static_cast<float>(j) / columns;
    float x = 2.5f * f * std::cos((10 * i + A) * k) + 10.5f * f * std::cos((10 * j + A) * k) + 60 * f;
    float y = 10.5f * f * std::cos((10 * i + B) * k) + 40 * g;
    float z = 10.5f * f * std::cos(20 * f * f * g * k) + 60 * f;
    return {x, y, z};
}
inline Vec3 FlagWorldPoint(int i, int j, float phase) {
    return TransformCoord(FlagLocalPoint(i, j, phase), FlagPlacement());
}

// Scene 10's figure, planned around the flag: where it stands and where it holds the pole.
struct FigurePlan {
    Vec3 poleTop, poleDir;  // the flag's hoist edge starts at poleTop and runs along poleDir
    Vec3 hand;              // where the figure grips the pole
    Vec3 centre;            // the figure's axis at ground level
    float ground = 0;       // ground height around the figure
};

}  // namespace assetgen::layout

namespace assetgen {
layout::FigurePlan PlanFigure();
}  // namespace assetgen
