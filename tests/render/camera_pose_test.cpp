// The camera poses: views from a pose in degrees, from the camera path, and from the free camera.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/camera.h"
#include "support/render_fixture.h"

namespace {

using m3d::Vec3;
using testrender::SpiedToolkit;

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

m3d::Mat4 Transform(const gpu::Device& device, uint32_t type) {
  m3d::Mat4 m;
  device.GetTransform(type, &m);
  return m;
}

// The placement the view inverts: roll about z, pitch about x, yaw about y, then the translation.
m3d::Mat4 Placement(float x, float y, float z, float pitch, float yaw, float roll) {
  return m3d::Multiply(
      m3d::Multiply(m3d::Multiply(m3d::RotationZ(roll), m3d::RotationX(pitch)), m3d::RotationY(yaw)),
      m3d::Translation(x, y, z));
}

void ExpectIdentity(const m3d::Mat4& m, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, tol) << r << "," << c;
}

TEST(CameraPose, ViewIsTheInverseOfThePlacementInDegrees) {
  SpiedToolkit t;
  const float k = 0.017453292f;
  const m3d::Mat4 returned =
      t.toolkit.SetCameraPose({.x = 10, .y = -20, .z = 30, .rxDeg = 15, .ryDeg = 40, .rzDeg = -25});
  const m3d::Mat4 view = Transform(t.spy, gpu::TS_VIEW);
  EXPECT_TRUE(returned == view) << "the pose returns the view it set";
  ExpectIdentity(m3d::Multiply(Placement(10, -20, 30, 15 * k, 40 * k, -25 * k), view), 1e-4f);
  // The camera's own position lands at the eye.
  ExpectVec(m3d::TransformCoord({10, -20, 30}, view), {0, 0, 0});

  t.toolkit.SetWorldInversePose({.x = 10, .y = -20, .z = 30, .rxDeg = 15, .ryDeg = 40, .rzDeg = -25});
  EXPECT_TRUE(Transform(t.spy, gpu::TS_WORLD) == view);
}

TEST(CameraPose, PlaybackTurnsByTheCameraDegreeFactor) {
  SpiedToolkit t;
  CameraPath path;
  // A path that stands still at (5, 6, 7) with a yaw of one stored radian.
  for (int i = 0; i < 4; ++i) path.AddCameraKey(i, static_cast<uint32_t>(1000 * i), 5, 6, 7, 0, 1, 0);
  const Vec3 position = t.toolkit.PlayCameraPath(path, 1500);
  ExpectVec(position, {5, 6, 7}, 1e-5f);
  const m3d::Mat4 view = Transform(t.spy, gpu::TS_VIEW);
  // One stored radian turns the camera by 1.000507 radians: a point 100 units ahead along that
  // heading is straight in front of the eye; along a heading of exactly 1 radian it is 0.05 off.
  const double a = 1.000507;
  const Vec3 ahead = m3d::TransformCoord(
      {static_cast<float>(5 + 100 * std::sin(a)), 6, static_cast<float>(7 + 100 * std::cos(a))}, view);
  EXPECT_NEAR(ahead.x, 0, 2e-3);
  EXPECT_NEAR(ahead.z, 100, 1e-3);
  const Vec3 plain = m3d::TransformCoord(
      {static_cast<float>(5 + 100 * std::sin(1.0)), 6, static_cast<float>(7 + 100 * std::cos(1.0))}, view);
  EXPECT_GT(std::fabs(plain.x), 0.04f);
}

TEST(CameraPose, FreeCameraUsesRadiansAndGivesItsPosition) {
  SpiedToolkit t;
  t.toolkit.SetFreeCamera({.x = 1, .y = 2, .z = 3, .ax = 0.3f, .ay = -0.4f, .az = 0.5f});
  EXPECT_TRUE(t.spy.log.empty()) << "storing does not move the camera";
  const Vec3 position = t.toolkit.ApplyFreeCamera();
  ExpectVec(position, {1, 2, 3}, 0);
  ExpectIdentity(m3d::Multiply(Placement(1, 2, 3, 0.3f, -0.4f, 0.5f), Transform(t.spy, gpu::TS_VIEW)), 1e-5f);
}

}  // namespace
