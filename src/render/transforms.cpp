// Placement and projection, following render/conventions.h.
#include "render/conventions.h"
#include "render/toolkit.h"

namespace {

constexpr float kNearPlane = 0.5f;
constexpr float kFarPlane = 10000.0f;

// Rz * Rx * Ry: the fixed rotation order of every placement.
m3d::Mat4 Rotation(float rx, float ry, float rz) {
  // Multiply applies its left operand first, so a point turns about z, then x, then y. Swapping
  // operands changes every placement.
  const m3d::Mat4 a = m3d::Multiply(m3d::RotationX(rx), m3d::RotationY(ry));
  return m3d::Multiply(m3d::RotationZ(rz), a);
}

m3d::Mat4 PlacementMatrix(const render::Placement& p) {
  return m3d::Multiply(Rotation(p.rx, p.ry, p.rz), m3d::Translation(p.x, p.y, p.z));
}

}  // namespace

// The matrix is set without inversion, so p places the scene relative to the viewer: z = 5 pushes
// it 5 units away.
void Toolkit::SetViewMatrix(const render::Placement& p) { device_.SetTransform(gpu::TS_VIEW, PlacementMatrix(p)); }

void Toolkit::SetWorldMatrix(const render::Placement& p) { device_.SetTransform(gpu::TS_WORLD, PlacementMatrix(p)); }

void Toolkit::SetWorldMatrixScaled(const render::ScaledPlacement& p) {
  // Scaling comes first, along the object's own axes, and leaves the position unscaled.
  const m3d::Mat4 d = m3d::Multiply(m3d::Scaling(p.sx, p.sy, p.sz), Rotation(p.rx, p.ry, p.rz));
  device_.SetTransform(gpu::TS_WORLD, m3d::Multiply(d, m3d::Translation(p.x, p.y, p.z)));
}

void Toolkit::SetProjection(float fovDegrees) {
  const float fovY = fovDegrees * render::kRadiansPerDegree;  // kept in single precision on purpose
  // The aspect ratio is fixed at 1, so horizontal and vertical angles are equal whatever the
  // viewport.
  device_.SetTransform(gpu::TS_PROJECTION, m3d::PerspectiveFovLH(fovY, 1.0f, kNearPlane, kFarPlane));
}
