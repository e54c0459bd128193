// Placement and projection.
//
// Conventions of the drawing toolkit (render/):
//  - Row vectors, p' = p * M; a product A * B applies A first. Left-handed axes, the eye looks down +z.
//  - Every placement is Rz * Rx * Ry * T, with a scaling S first where there is one: a point turns about
//    z, then x, then y, then moves. The view matrix is this same product, not the inverse of a camera
//    placement: (x, y, z) is where the world origin lands in eye space.
//  - Angles of the placements are radians; the projection's field of view is degrees.
//  - Projection: eye depth 0.5..10000 maps to depth 0..1, aspect 1.0 on the 800x600 frame (so a square
//    facing the eye shows 4/3 as wide as high).
#include "app/demo_app.h"

namespace {

// The degree-to-radian factor the show was tuned with: the float nearest to pi/180.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kNearPlane = 0.5f;
constexpr float kFarPlane = 10000.0f;

// Rz * Rx * Ry: the fixed rotation order of every placement.
m3d::Mat4 Rotation(float rx, float ry, float rz) {
  const m3d::Mat4 a = m3d::Multiply(m3d::RotationX(rx), m3d::RotationY(ry));
  return m3d::Multiply(m3d::RotationZ(rz), a);
}

m3d::Mat4 Placement(float x, float y, float z, float rx, float ry, float rz) {
  return m3d::Multiply(Rotation(rx, ry, rz), m3d::Translation(x, y, z));
}

}  // namespace

void DemoApp::SetViewMatrix(float x, float y, float z, float rx, float ry, float rz) {
  device.SetTransform(gpu::TS_VIEW, Placement(x, y, z, rx, ry, rz));
}

void DemoApp::SetWorldMatrix(float x, float y, float z, float rx, float ry, float rz) {
  device.SetTransform(gpu::TS_WORLD, Placement(x, y, z, rx, ry, rz));
}

void DemoApp::SetWorldMatrixScaled(float x, float y, float z, float rx, float ry, float rz, float sx, float sy,
                                   float sz) {
  const m3d::Mat4 d = m3d::Multiply(m3d::Scaling(sx, sy, sz), Rotation(rx, ry, rz));
  device.SetTransform(gpu::TS_WORLD, m3d::Multiply(d, m3d::Translation(x, y, z)));
}

void DemoApp::SetProjection(float fovDegrees) {
  const float fovY = fovDegrees * kDegreesToRadians;  // kept in single precision on purpose
  device.SetTransform(gpu::TS_PROJECTION, m3d::PerspectiveFovLH(fovY, 1.0f, kNearPlane, kFarPlane));
}
