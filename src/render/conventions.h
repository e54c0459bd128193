// Conventions of the drawing toolkit (render/) and of everything drawn through it.
//
//  - Row vectors, p' = p * M; a product A * B applies A first. Left-handed axes, the eye looks down +z.
//  - Every placement is Rz * Rx * Ry * T, with a scaling S first where there is one: a point turns about
//    z, then x, then y, then moves. The view matrix is this same product, not the inverse of a camera
//    placement: (x, y, z) is where the world origin lands in eye space.
//  - Angles of the placements, quads and 3D text are radians; the projection's field of view, the camera
//    poses and tuning[1] are degrees, turned into radians by kRadiansPerDegree.
//  - Projection: eye depth 0.5..10000 maps to depth 0..1, aspect 1.0 on the 800x600 frame (so a square
//    facing the eye shows 4/3 as wide as high).
//  - Colours: floats 0..1 per channel for materials and quads; bytes with alpha first for the screen
//    overlays; packed 32-bit ARGB (PackArgb) for fog and vertices.
#pragma once

#include <cstdint>

namespace render {

// Radians per degree: the float nearest pi/180, used everywhere the show turns degrees into radians.
inline constexpr float kRadiansPerDegree = 0.017453292f;
// Degrees per radian for camera keys: 180/3.14 rather than 180/pi, so playback over-turns by 1.000507.
inline constexpr float kDegreesPerRadianCamera = 57.32484f;

// Low eight bits of an integer, as the screen overlays and the fog colour keep them.
constexpr uint32_t LowByte(int32_t v) { return static_cast<uint32_t>(v) & 0xFFu; }

// Packs alpha, red, green and blue (low eight bits of each) into 32-bit ARGB.
constexpr uint32_t PackArgb(int32_t a, int32_t r, int32_t g, int32_t b) {
  return (LowByte(a) << 24) | (LowByte(r) << 16) | (LowByte(g) << 8) | LowByte(b);
}

}  // namespace render
