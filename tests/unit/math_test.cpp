/*
 * Pins down the conventions of the matrix, quaternion and spline functions, and the output of the
 * random generator. Matrices are checked mostly by sending a point through TransformCoord and
 * comparing it with a result worked out by hand. Points are row vectors, so in Multiply(a, b) the
 * left factor acts first. Angles are in radians and the axes are left-handed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/crt_random.h"
#include "platform/math/math3d.h"

using namespace m3d;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Acts in the order z, x, y, then translation. Grouping x with y first changes nothing, because
// matrix products are associative.
Mat4 Placement(float x, float y, float z, float rx, float ry, float rz) {
  return Multiply(Multiply(RotationZ(rz), Multiply(RotationX(rx), RotationY(ry))), Translation(x, y, z));
}

}  // namespace

TEST(Math, RotationOrderIsZThenXThenY) {
  // (1,0,0) turned 90 degrees about z goes to (0,1,0); then about x by 90 to (0,0,1); then about y by 90 to (1,0,0).
  const float h = 1.5707964f;
  ExpectNear(TransformCoord({1, 0, 0}, Placement(0, 0, 0, h, h, h)), {1, 0, 0});
  // The other order (x, y, z) gives a different point.
  const Mat4 xyz = Multiply(Multiply(RotationX(h), RotationY(h)), RotationZ(h));
  const Vec3 other = TransformCoord({1, 0, 0}, xyz);
  // In this order the point ends at (0,0,-1), so the sum is 2, well clear of the limit.
  EXPECT_GT(std::fabs(other.x - 1.0f) + std::fabs(other.y) + std::fabs(other.z), 0.5f);
}

TEST(Math, LeftHandedRotationSenses) {
  struct Case {
    Mat4 m;
    Vec3 in, out;
  } cases[] = {
      {RotationX(1.5707964f), {0, 1, 0}, {0, 0, 1}},
      {RotationY(1.5707964f), {0, 0, 1}, {1, 0, 0}},
      {RotationZ(1.5707964f), {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) ExpectNear(TransformCoord(c.in, c.m), c.out);
}

TEST(Math, ScalingActsBeforeRotationAndTranslation) {
  // (1,0,0) is stretched to (2,0,0), turned to (0,2,0), then moved to (10,2,0).
  const Mat4 m = Multiply(Multiply(Scaling(2, 1, 1), RotationZ(1.5707964f)), Translation(10, 0, 0));
  ExpectNear(TransformCoord({1, 0, 0}, m), {10, 2, 0});
}

TEST(Math, PerspectiveBoundsAndDepth) {
  const Mat4 p = PerspectiveFovLH(60 * 0.017453292f, 1.0f, 0.5f, 10000.0f);
  // Half of the 60 degree field is 30, so the view reaches about 230.9 units off axis at depth
  // 400. With an aspect of 1 this holds for x and y alike.
  const float edge = 400.0f * std::tan(30.0f * 3.14159265f / 180.0f);
  EXPECT_NEAR(TransformCoord({edge, 0, 400}, p).x, 1.0f, 1e-4f);
  EXPECT_NEAR(TransformCoord({0, edge, 400}, p).y, 1.0f, 1e-4f);
  // Depth runs from 0 at the near plane to 1 at the far plane.
  EXPECT_NEAR(TransformCoord({0, 0, 0.5f}, p).z, 0.0f, 1e-5f);
  EXPECT_NEAR(TransformCoord({0, 0, 10000}, p).z, 1.0f, 1e-5f);
}

TEST(Math, YawPitchRollMatchesRollPitchYawProduct) {
  const float yaw = 0.5f, pitch = 0.3f, roll = 0.7f;
  const Mat4 q = RotationQuaternion(QuaternionRotationYawPitchRoll(yaw, pitch, roll));
  const Mat4 m = Multiply(Multiply(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(q.m[r][c], m.m[r][c], 1e-5f);
}

TEST(Math, InverseUndoesPlacement) {
  const Mat4 m = AffineTransformation(1.0f, QuaternionRotationYawPitchRoll(0.2f, -0.4f, 1.1f), {5, -7, 30});
  const Mat4 i = Inverse(m);
  ExpectNear(TransformCoord(TransformCoord({1, 2, 3}, m), i), {1, 2, 3});
  Mat4 out;
  // Scaling x by 0 makes the determinant 0. This overload reports that through its return value.
  EXPECT_FALSE(Inverse(Scaling(0, 1, 1), out));
}

TEST(Math, CatmullRomPassesThroughMiddlePoints) {
  const Vec3 a{0, 0, 0}, b{1, 2, 3}, c{4, 4, 4}, d{9, 0, -1};
  ExpectNear(CatmullRom(a, b, c, d, 0.0f), b);
  ExpectNear(CatmullRom(a, b, c, d, 1.0f), c);
  // Equal spacing on a line stays linear.
  ExpectNear(CatmullRom({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.25f), {1.25f, 0, 0});
}

TEST(Random, ClassicSequenceFromSeedOne) {
  CrtRandom r;
  // Each call advances the generator, so the values must be drawn in this order from a fresh one.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int e : expected) EXPECT_EQ(r.Next(), e);
}
