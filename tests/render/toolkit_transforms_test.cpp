// Placement and projection as seen by the device: where known points land.
#include <gtest/gtest.h>

#include <cmath>

#include "support/render_fixture.h"

using testrender::SpiedToolkit;

namespace {

constexpr float kHalfPi = 1.5707964f;

m3d::Vec3 Apply(const gpu::Device& d, uint32_t which, m3d::Vec3 p) {
  m3d::Mat4 m;
  d.GetTransform(which, &m);
  return m3d::TransformCoord(p, m);
}

// Clip-space x/w, y/w, z/w of an eye-space point under the device's projection.
m3d::Vec3 Project(const gpu::Device& d, m3d::Vec3 eye) {
  m3d::Mat4 p;
  d.GetTransform(gpu::TS_PROJECTION, &p);
  const m3d::Vec4 c = m3d::Transform({eye.x, eye.y, eye.z, 1.0f}, p);
  return {c.x / c.w, c.y / c.w, c.z / c.w};
}

}  // namespace

TEST(ToolkitTransforms, PlacementsMoveKnownPoints) {
  struct Case {
    const char* what;
    float x, y, z, rx, ry, rz, sx, sy, sz;
    bool scaled;
    m3d::Vec3 in, out;
  } cases[] = {
      {"all zero is the identity", 0, 0, 0, 0, 0, 0, 1, 1, 1, false, {3, -4, 5}, {3, -4, 5}},
      // (1,0,0) about z by 0.7, then x by 0.3, then y by 0.5 (computed by hand from the three rotations).
      {"rotations run z, x, y", 0, 0, 0, 0.3f, 0.5f, 0.7f, 1, 1, 1, false, {1, 0, 0},
       {0.7624849f, 0.6154447f, -0.1996113f}},
      {"translation comes last", 10, 20, 30, 0, 0, kHalfPi, 1, 1, 1, false, {1, 0, 0}, {10, 21, 30}},
      {"scale acts before rotation", 10, 0, 0, 0, 0, kHalfPi, 2, 1, 1, true, {1, 0, 0}, {10, 2, 0}},
      {"scale in the object's own axes", 0, 0, 0, kHalfPi, 0, 0, 1, 3, 1, true, {0, 1, 0}, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpiedToolkit t;
    if (c.scaled)
      t.toolkit.SetWorldMatrixScaled({.x = c.x, .y = c.y, .z = c.z, .rx = c.rx, .ry = c.ry, .rz = c.rz, .sx = c.sx,
                                      .sy = c.sy, .sz = c.sz});
    else
      t.toolkit.SetWorldMatrix({.x = c.x, .y = c.y, .z = c.z, .rx = c.rx, .ry = c.ry, .rz = c.rz});
    const m3d::Vec3 got = Apply(t.spy, gpu::TS_WORLD, c.in);
    EXPECT_NEAR(got.x, c.out.x, 1e-4f);
    EXPECT_NEAR(got.y, c.out.y, 1e-4f);
    EXPECT_NEAR(got.z, c.out.z, 1e-4f);
    EXPECT_EQ(t.spy.log, std::vector<std::string>{"Transform 256"});
  }
}

TEST(ToolkitTransforms, ViewIsThePlacementItselfAndOnlyTheView) {
  SpiedToolkit t;
  t.toolkit.SetWorldMatrix({.x = 7, .y = 8, .z = 9, .rx = 0, .ry = 0, .rz = 0});
  t.toolkit.SetViewMatrix({.x = 0, .y = 0, .z = 100, .rx = 0, .ry = 0, .rz = 0});
  const m3d::Vec3 origin = Apply(t.spy, gpu::TS_VIEW, {0, 0, 0});
  EXPECT_FLOAT_EQ(origin.z, 100.0f);  // the world origin lands 100 units in front of the eye
  EXPECT_FLOAT_EQ(Apply(t.spy, gpu::TS_WORLD, {0, 0, 0}).x, 7.0f);

  t.toolkit.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  m3d::Mat4 view;
  t.spy.GetTransform(gpu::TS_VIEW, &view);
  EXPECT_EQ(view, m3d::Identity());
}

TEST(ToolkitTransforms, SixtyDegreeProjectionBoundsAndDepth) {
  SpiedToolkit t;
  t.toolkit.SetProjection(60);
  const float edge = 230.94011f;  // 400 x tan 30
  EXPECT_NEAR(Project(t.spy, {edge, 0, 400}).x, 1.0f, 1e-4f);
  EXPECT_NEAR(Project(t.spy, {0, edge, 400}).y, 1.0f, 1e-4f);  // aspect 1: the same bound vertically
  EXPECT_NEAR(Project(t.spy, {-edge, -edge, 400}).x, -1.0f, 1e-4f);
  EXPECT_NEAR(Project(t.spy, {0, 0, 0.5f}).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Project(t.spy, {0, 0, 10000}).z, 1.0f, 1e-6f);
  // The eye looks down +z: a point behind it has negative w.
  m3d::Mat4 p;
  t.spy.GetTransform(gpu::TS_PROJECTION, &p);
  EXPECT_LT(m3d::Transform({0, 0, -1, 1}, p).w, 0.0f);
}

TEST(ToolkitTransforms, NinetyDegreeProjection) {
  SpiedToolkit t;
  t.toolkit.SetProjection(90);
  EXPECT_NEAR(Project(t.spy, {100, 0, 100}).x, 1.0f, 1e-4f);
  EXPECT_NEAR(Project(t.spy, {0, 50, 100}).y, 0.5f, 1e-4f);
}
