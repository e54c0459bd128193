// Sampling the camera path: which keys and which spline parameter a path time gives.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/camera.h"

namespace {

using m3d::Vec3;
using Keys = std::array<CameraKey, kCameraKeys>;

// A tolerance of 0 demands exact equality, and a NaN in any component fails at every tolerance.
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
// Applies the scalar spline to each component with the same s.
Vec3 Spline(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double s) {
  return {Spline(a.x, b.x, c.x, d.x, s), Spline(a.y, b.y, c.y, d.y, s), Spline(a.z, b.z, c.z, d.z, s)};
}

// Keys 1..n at times 1000, 2000, ... with distinct positions and rotations; key 0 mirrors key 1.
Keys MakePath(int n) {
  // The braces zero the whole table, so the keys after n have time 0 and a zero pose. The tests
  // for the last segment and for times past the end depend on that.
  Keys keys{};
  for (int i = 1; i <= n; ++i) {
    CameraKey& k = keys[static_cast<size_t>(i)];
    k.time = static_cast<uint32_t>(1000 * i);
    // x and z grow evenly but y grows as a square, so a wrong choice of neighbouring keys shows
    // up. Key 3 sits at (30, 9, -9).
    k.position = {static_cast<float>(10 * i), static_cast<float>(i * i), static_cast<float>(-3 * i)};
    k.rotation = {0.01f * static_cast<float>(i), -0.02f * static_cast<float>(i), 0.005f * static_cast<float>(i * i)};
  }
  // Copy first, then set the time; in the other order the copy would overwrite the 1.
  keys[0] = keys[1];
  keys[0].time = 1;
  return keys;
}

TEST(CameraPath, KeyTimeGivesTheKeyPose) {
  const Keys keys = MakePath(6);
  for (int j = 2; j <= 6; ++j) {
    SCOPED_TRACE(j);
    // At a key's own time s is 0 and every term but 2 * p1 drops out of the spline, leaving p1
    // itself.
    const camera::PathPose pose = camera::SamplePath(keys, static_cast<float>(1000 * j));
    ExpectVec(pose.position, keys[static_cast<size_t>(j)].position, 1e-5f);
    ExpectVec(pose.rotation, keys[static_cast<size_t>(j)].rotation, 1e-6f);
  }
}

TEST(CameraPath, InsideASegmentFollowsTheSplineOfItsFourKeys) {
  const Keys keys = MakePath(6);
  // 2250 lies in segment 2 (keys 1, 2, 3, 4) at s = 0.25.
  const camera::PathPose pose = camera::SamplePath(keys, 2250);
  // For y the four keys give 1, 4, 9, 16, and the spline at 0.25 gives 5.0625, which is 2.25
  // squared; x comes to 22.5.
  ExpectVec(pose.position, Spline(keys[1].position, keys[2].position, keys[3].position, keys[4].position, 0.25));
  ExpectVec(pose.rotation, Spline(keys[1].rotation, keys[2].rotation, keys[3].rotation, keys[4].rotation, 0.25),
            1e-6f);
}

TEST(CameraPath, BeforeKeyOneTheSplineRunsBackwards) {
  const Keys keys = MakePath(4);
  // Segment 1 with key 0 (the copy of key 1) before it; s = (500 - 1000) / 1000 = -0.5.
  const camera::PathPose pose = camera::SamplePath(keys, 500);
  // Key 1 is passed twice because key 0 has its pose. For x the points 10, 10, 20, 30 at s = -0.5
  // give 10.625, which is why the check below can ask for a distance above 0.5.
  ExpectVec(pose.position, Spline(keys[1].position, keys[1].position, keys[2].position, keys[3].position, -0.5));
  EXPECT_GT(std::fabs(pose.position.x - keys[1].position.x), 0.5f);  // not clamped to key 1
}

TEST(CameraPath, LastSegmentUsesTheZeroKeyAfterTheFile) {
  const Keys keys = MakePath(4);
  const camera::PathPose pose = camera::SamplePath(keys, 3500);
  // The zero fourth point bends the curve: x from 20, 30, 40, 0 at 0.5 is 38.125, not the 35
  // halfway between keys 3 and 4.
  ExpectVec(pose.position, Spline(keys[2].position, keys[3].position, keys[4].position, Vec3{}, 0.5));
}

TEST(CameraPath, TimesPastTheLastKeyHoldItsPose) {
  const Keys keys = MakePath(4);
  // From just past key 4 at 4000 up to infinity, the pose must equal key 4 exactly.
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
  // Key 998 is at 9980 and key 999 at 9990, so 9985 is s = 0.5. The zero fourth point pushes x to
  // 1061, beyond both keys.
  EXPECT_NEAR(last.position.x, Spline(997, 998, 999, 0, 0.5), 1e-3f);
}

TEST(CameraPath, EqualNeighbouringTimesGiveTheEarlierKey) {
  Keys keys = MakePath(4);
  // Segment 1 now has no length, so (900 - 1000) / (1000 - 1000) would divide by zero; the finite
  // check below catches that.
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
  // With one key, times before, at and after it must all give its pose, with no drift towards the
  // zero key that follows.
  for (float t : {0.0f, 1000.0f, 7000.0f}) ExpectVec(camera::SamplePath(keys, t).position, keys[1].position, 0);
}

TEST(CameraPath, SampleReadsTheStoredKeys) {
  CameraPath path;
  const Keys keys = MakePath(4);
  for (int i = 0; i <= 4; ++i) {
    const CameraKey& k = keys[static_cast<size_t>(i)];
    // Key 0 is added by hand like the others, since the sample at 500 uses it as the point before
    // key 1.
    path.AddCameraKey(i, k.time, k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y, k.rotation.z);
  }
  for (float t : {500.0f, 2250.0f, 3999.0f}) {
    const camera::PathPose want = camera::SamplePath(keys, t);
    ExpectVec(path.Sample(t).position, want.position, 0);
    ExpectVec(path.Sample(t).rotation, want.rotation, 0);
  }
}

}  // namespace
