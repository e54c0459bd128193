// Placement and projection, following render/conventions.h.
#include "render/conventions.h"
#include "render/toolkit.h"

namespace {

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

void Toolkit::SetViewMatrix(float x, float y, float z, float rx, float ry, float rz) {
  device_.SetTransform(gpu::TS_VIEW, Placement(x, y, z, rx, ry, rz));
}

void Toolkit::SetWorldMatrix(float x, float y, float z, float rx, float ry, float rz) {
  device_.SetTransform(gpu::TS_WORLD, Placement(x, y, z, rx, ry, rz));
}

void Toolkit::SetWorldMatrixScaled(float x, float y, float z, float rx, float ry, float rz, float sx, float sy,
                                   float sz) {
  const m3d::Mat4 d = m3d::Multiply(m3d::Scaling(sx, sy, sz), Rotation(rx, ry, rz));
  device_.SetTransform(gpu::TS_WORLD, m3d::Multiply(d, m3d::Translation(x, y, z)));
}

void Toolkit::SetProjection(float fovDegrees) {
  const float fovY = fovDegrees * render::kRadiansPerDegree;  // kept in single precision on purpose
  device_.SetTransform(gpu::TS_PROJECTION, m3d::PerspectiveFovLH(fovY, 1.0f, kNearPlane, kFarPlane));
}
