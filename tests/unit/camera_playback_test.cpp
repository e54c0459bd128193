// Camera path playback and the pose transforms.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/camera.h"
#include "show_fixture.h"

namespace {

using m3d::Vec3;
using Keys = std::array<CameraKey, kCameraKeys>;

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The uniform Catmull-Rom spline through p1 (s = 0) and p2 (s = 1), written out.
float Spline(float p0, float p1, float p2, float p3, double s) {
  return static_cast<float>(0.5 * (2 * p1 + (-p0 + p2) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s +
                                   (-p0 + 3 * p1 - 3 * p2 + p3) * s * s * s));
}
Vec3 Spline(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double s) {
  return {Spline(a.x, b.x, c.x, d.x, s), Spline(a.y, b.y, c.y, d.y, s), Spline(a.z, b.z, c.z, d.z, s)};
}

// Keys 1..n at times 1000, 2000, ... with distinct positions and rotations; key 0 mirrors key 1.
Keys MakePath(int n) {
  Keys keys{};
  for (int i = 1; i <= n; ++i) {
    CameraKey& k = keys[static_cast<size_t>(i)];
    k.time = static_cast<uint32_t>(1000 * i);
    k.position = {static_cast<float>(10 * i), static_cast<float>(i * i), static_cast<float>(-3 * i)};
    k.rotation = {0.01f * static_cast<float>(i), -0.02f * static_cast<float>(i), 0.005f * static_cast<float>(i * i)};
  }
  keys[0] = keys[1];
  keys[0].time = 1;
  return keys;
}

TEST(CameraPath, KeyTimeGivesTheKeyPose) {
  const Keys keys = MakePath(6);
  for (int j = 2; j <= 6; ++j) {
    SCOPED_TRACE(j);
    const camera::PathPose pose = camera::SamplePath(keys, static_cast<float>(1000 * j));
    ExpectVec(pose.position, keys[static_cast<size_t>(j)].position, 1e-5f);
    ExpectVec(pose.rotation, keys[static_cast<size_t>(j)].rotation, 1e-6f);
  }
}

TEST(CameraPath, InsideASegmentFollowsTheSplineOfItsFourKeys) {
  const Keys keys = MakePath(6);
  // 2250 lies in segment 2 (keys 1, 2, 3, 4) at s = 0.25.
  const camera::PathPose pose = camera::SamplePath(keys, 2250);
  ExpectVec(pose.position, Spline(keys[1].position, keys[2].position, keys[3].position, keys[4].position, 0.25));
  ExpectVec(pose.rotation, Spline(keys[1].rotation, keys[2].rotation, keys[3].rotation, keys[4].rotation, 0.25),
            1e-6f);
}

TEST(CameraPath, BeforeKeyOneTheSplineRunsBackwards) {
  const Keys keys = MakePath(4);
  // Segment 1 with key 0 (the copy of key 1) before it; s = (500 - 1000) / 1000 = -0.5.
  const camera::PathPose pose = camera::SamplePath(keys, 500);
  ExpectVec(pose.position, Spline(keys[1].position, keys[1].position, keys[2].position, keys[3].position, -0.5));
  EXPECT_GT(std::fabs(pose.position.x - keys[1].position.x), 0.5f);  // not clamped to key 1
}

TEST(CameraPath, LastSegmentUsesTheZeroKeyAfterTheFile) {
  const Keys keys = MakePath(4);
  const camera::PathPose pose = camera::SamplePath(keys, 3500);
  ExpectVec(pose.position, Spline(keys[2].position, keys[3].position, keys[4].position, Vec3{}, 0.5));
}

TEST(CameraPath, TimesPastTheLastKeyHoldItsPose) {
  const Keys keys = MakePath(4);
  for (float t : {4000.5f, 5000.0f, 1e9f, INFINITY}) {
    SCOPED_TRACE(t);
    const camera::PathPose pose = camera::SamplePath(keys, t);
    ExpectVec(pose.position, keys[4].position, 0);
    ExpectVec(pose.rotation, keys[4].rotation, 0);
  }
}

TEST(CameraPath, AFullTableStopsAtKey999) {
  Keys keys{};
  for (int i = 0; i < kCameraKeys; ++i) {
    keys[static_cast<size_t>(i)].time = static_cast<uint32_t>(10 * i);
    keys[static_cast<size_t>(i)].position = {static_cast<float>(i), 0, 0};
  }
  EXPECT_EQ(camera::SamplePath(keys, 1e7f).position.x, 999.0f);
  // Segment 998 has no key after key 999 in the table: its fourth point is zero.
  const camera::PathPose last = camera::SamplePath(keys, 9985);
  EXPECT_NEAR(last.position.x, Spline(997, 998, 999, 0, 0.5), 1e-3f);
}

TEST(CameraPath, EqualNeighbouringTimesGiveTheEarlierKey) {
  Keys keys = MakePath(4);
  keys[2].time = keys[1].time;  // keys 1 and 2 both at 1000
  const camera::PathPose pose = camera::SamplePath(keys, 900);
  ExpectVec(pose.position, keys[1].position, 0);
  EXPECT_TRUE(std::isfinite(pose.rotation.x));
}

TEST(CameraPath, AnEmptyTableGivesTheZeroPose) {
  const Keys keys{};
  for (float t : {-5.0f, 0.0f, 30000.0f}) {
    const camera::PathPose pose = camera::SamplePath(keys, t);
    ExpectVec(pose.position, Vec3{}, 0);
    ExpectVec(pose.rotation, Vec3{}, 0);
  }
}

TEST(CameraPath, ASingleKeyHoldsItsPose) {
  const Keys keys = MakePath(1);
  for (float t : {0.0f, 1000.0f, 7000.0f}) ExpectVec(camera::SamplePath(keys, t).position, keys[1].position, 0);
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
  testshow::NullShow show;
  const float k = 0.017453292f;
  show.app.SetCameraPose(10, -20, 30, 15, 40, -25);
  const m3d::Mat4 view = show.Transform(gpu::TS_VIEW);
  ExpectIdentity(m3d::Multiply(Placement(10, -20, 30, 15 * k, 40 * k, -25 * k), view), 1e-4f);
  // The camera's own position lands at the eye.
  ExpectVec(m3d::TransformCoord({10, -20, 30}, view), {0, 0, 0});

  show.app.SetWorldInversePose(10, -20, 30, 15, 40, -25);
  EXPECT_TRUE(show.Transform(gpu::TS_WORLD) == view);
}

TEST(CameraPose, PlaybackTurnsByTheCameraDegreeFactor) {
  testshow::NullShow show;
  DemoApp& app = show.app;
  // A path that stands still at (5, 6, 7) with a yaw of one stored radian.
  for (int i = 0; i < 4; ++i) app.AddCameraKey(i, static_cast<uint32_t>(1000 * i), 5, 6, 7, 0, 1, 0);
  app.PlayCameraPath(1500);
  ExpectVec(app.cameraPosition, {5, 6, 7}, 1e-5f);
  const m3d::Mat4 view = show.Transform(gpu::TS_VIEW);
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

TEST(CameraPose, FreeCameraUsesRadiansAndSetsThePosition) {
  testshow::NullShow show;
  DemoApp& app = show.app;
  app.SetFreeCamera(1, 2, 3, 0.3f, -0.4f, 0.5f);
  EXPECT_EQ(app.cameraPosition.x, 0.0f);  // storing does not move the camera
  app.ApplyFreeCamera();
  ExpectVec(app.cameraPosition, {1, 2, 3}, 0);
  ExpectIdentity(m3d::Multiply(Placement(1, 2, 3, 0.3f, -0.4f, 0.5f), show.Transform(gpu::TS_VIEW)), 1e-5f);
}

}  // namespace
