// The pictures the meshes' materials name, all under "Data\MESH\".
#pragma once

#include "pack.h"

namespace assetgen::meshtex {

// Show-style names of the mesh textures.
inline constexpr const char* kTube = "Data\\MESH\\tube.jpg";
inline constexpr const char* kKnot = "Data\\MESH\\objet1.jpg";
inline constexpr const char* kKnotCore = "Data\\MESH\\objet1_core.jpg";
inline constexpr const char* kTrack = "Data\\MESH\\char_track.jpg";
inline constexpr const char* kTankGlow = "Data\\MESH\\char_glow.jpg";
inline constexpr const char* kTankHull = "Data\\MESH\\char_hull.jpg";
// The fuselage uses v from 0 to 0.84, while each canopy vertex is pinned to (0.3, 0.93), so the
// colour at that one point fills the whole canopy.
inline constexpr const char* kPlane = "Data\\MESH\\avion.jpg";
inline constexpr const char* kPropeller = "Data\\MESH\\helice.png";
// Street fits v once across the strip, 36 units in the city and 40 in the town, so the picture
// stretches with the width.
inline constexpr const char* kAsphalt = "Data\\MESH\\asphalt.jpg";
inline constexpr const char* kAsphaltPlain = "Data\\MESH\\asphalt_plain.jpg";
inline constexpr const char* kSidewalk = "Data\\MESH\\sidewalk.jpg";
// One picture covers 48 units, so the 108-unit lot shows 108 / 48 = 2.25 pictures, or nine bays.
inline constexpr const char* kParking = "Data\\MESH\\parking.jpg";
// Building sets v = 0 at the ground and goes negative upward, so facades must tile vertically: 160
// units at a scale of 40 run from -4 to 0.
inline constexpr const char* kBrick = "Data\\MESH\\facade_brick.jpg";
inline constexpr const char* kConcrete = "Data\\MESH\\facade_concrete.jpg";
inline constexpr const char* kGlass = "Data\\MESH\\facade_glass.jpg";
inline constexpr const char* kStone = "Data\\MESH\\facade_stone.jpg";
inline constexpr const char* kRoof = "Data\\MESH\\roof.jpg";
inline constexpr const char* kMetal = "Data\\MESH\\metal.jpg";
inline constexpr const char* kLamp = "Data\\MESH\\lamp.jpg";
inline constexpr const char* kBark = "Data\\MESH\\bark.jpg";
inline constexpr const char* kLeaves = "Data\\MESH\\leaves.jpg";
inline constexpr const char* kSign = "Data\\MESH\\sign.jpg";
inline constexpr const char* kQuarter = "Data\\MESH\\quarter.jpg";
inline constexpr const char* kPitWall = "Data\\MESH\\pitwall.jpg";
inline constexpr const char* kCarPaint = "Data\\MESH\\car_paint.jpg";
inline constexpr const char* kCarGlass = "Data\\MESH\\car_glass.jpg";
inline constexpr const char* kCarWheel = "Data\\MESH\\car_wheel.jpg";
// CarMesh squeezes the front bumper's u into 0..0.45 and the rear's into 0.55..1, so the picture's
// halves must keep to those ranges.
inline constexpr const char* kCarLights = "Data\\MESH\\car_lights.jpg";
inline constexpr const char* kTunnelA = "Data\\MESH\\tunel_a.jpg";
inline constexpr const char* kTunnelB = "Data\\MESH\\tunel_b.jpg";
inline constexpr const char* kTunnelC = "Data\\MESH\\tunel_c.jpg";
inline constexpr const char* kTunnelGlass = "Data\\MESH\\tunel_glass.png";
inline constexpr const char* kTunnelGrid = "Data\\MESH\\tunel_grid.png";
inline constexpr const char* kTunnelRing = "Data\\MESH\\tunel_ring.jpg";
inline constexpr const char* kTunnelLight = "Data\\MESH\\tunel_light.jpg";
inline constexpr const char* kTunnelRail = "Data\\MESH\\tunel_rail.jpg";
inline constexpr const char* kTunnelFloor = "Data\\MESH\\tunel_floor.jpg";
inline constexpr const char* kMosaic = "Data\\MESH\\mosaic.jpg";
inline constexpr const char* kSand = "Data\\MESH\\sand.jpg";
inline constexpr const char* kDune = "Data\\MESH\\dune.jpg";
inline constexpr const char* kWood = "Data\\MESH\\wood.jpg";
inline constexpr const char* kEye = "Data\\MESH\\eye.jpg";

// Adds every picture above to the pack.
void AddMeshTextures(Pack& pack);

// The atlas regions of the sunken quarter's single texture (u0, v0, u1, v1).
struct Region {
    // A region cannot repeat by running past its edges, because that would sample its neighbours.
    float u0, v0, u1, v1;
};
// House walls are therefore cut into cells that each show this region once: a height of 120 gives
// round(120 / 40) = 3 rows.
inline constexpr Region kQuarterFacade{0.0f, 0.0f, 0.5f, 0.5f};
// The gable triangles in TownMesh hard-code their apex at u = 0.75, the middle of this region, so
// moving it means changing that number too.
inline constexpr Region kQuarterRoof{0.5f, 0.0f, 1.0f, 0.5f};
inline constexpr Region kQuarterPaving{0.0f, 0.5f, 0.5f, 1.0f};
inline constexpr Region kQuarterPark{0.5f, 0.5f, 1.0f, 1.0f};

}  // namespace assetgen::meshtex
