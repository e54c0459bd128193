// Scene 9: cube poses through flight, landing, slide and rest; fades; one frame on the null device.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/show_files.h"
#include "support/show_fixture.h"
#include "show/scene9.h"

using testshow::NullShow;
using scene9::CellPhase;

namespace {

// Compares position and angles but not the phase, which callers check themselves. A tolerance of 0
// demands exact equality.
void ExpectPose(const scene9::Pose& p, double x, double y, double z, double pitch, double yaw, double roll,
                double tolerance = 1e-4) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
  EXPECT_NEAR(p.pitch, pitch, tolerance);
  EXPECT_NEAR(p.yaw, yaw, tolerance);
  EXPECT_NEAR(p.roll, roll, tolerance);
}

// Cell j lands at 200 j, and its rest place is y0 = 500 + 100 c, z0 = 500 + 100 m. The landing
// millisecond still counts as flight, followed by 100 ms landed and 200 ms sliding.
TEST(Scene9Values, CellPhasesAtTheirEdges) {
  // Cell j = m + 10 c = 37 (m 7, c 3) lands at 7400; y0 = 800, z0 = 1200.
  const int m = 7, c = 3, land = 7400;
  struct Row {
    int t;
    CellPhase phase;
    double x;
  } rows[] = {
      {land, CellPhase::Flight, 0},         // w = 0: theta = 0, the landed pose already
      {land + 1, CellPhase::Landed, 0},     {land + 100, CellPhase::Landed, 0},
      {land + 101, CellPhase::Sliding, 0},  // s = 0
      {land + 102, CellPhase::Sliding, 60 * std::sin(0.0314) + std::sin(0.0157)},  // s = 1
      {land + 103, CellPhase::Sliding, 60 * std::sin(0.0314) + std::sin(0.0157)},  // s = 1 (integer division)
      {land + 300, CellPhase::Sliding, 60 * std::sin(3.14) + 100 * std::sin(1.57)},  // about 100.1
      {land + 301, CellPhase::Resting, 100},  {21020, CellPhase::Resting, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    const scene9::Pose p = scene9::CellPose(r.t, m, c);
    EXPECT_EQ(p.phase, r.phase);
    ExpectPose(p, r.x, 800, 1200, 0, 0, 0, 1e-3);
  }
  // With s = (300 - 100) / 2 = 100 the slide ends at 60 sin(3.14) + 100 sin(1.57) = 100.0955,
  // slightly past the resting 100, so the cube steps back by about 0.1 when it comes to rest.
  EXPECT_NEAR(scene9::CellPose(land + 300, m, c).x, 100.0955, 1e-3);
}

// In both cases w is half the time left to landing, negated, and theta is 12.56 w / (100 j). Each
// flight therefore starts at -12.56 at t = 0 and reaches 0 on landing, whatever the cell.
TEST(Scene9Values, FlightSwingsInTumbling) {
  // Cell 1 (m 1, c 0) at t = 0: w = -100, theta = -12.56, angles 0.1 w, -0.1 w, 0.1 w.
  const double theta = -12.56;
  const scene9::Pose p = scene9::CellPose(0, 1, 0);
  EXPECT_EQ(p.phase, CellPhase::Flight);
  // 12.56 falls just short of two full turns, so the cube starts at x of about 64 rather than 0.
  // The factor 10000 also magnifies rounding, hence the wider tolerance.
  ExpectPose(p, 10000 * std::sin(theta), std::cos(theta) * 500, std::cos(theta) * 600, -10, 10, -10, 2e-3);

  // y uses the integer quotient t div 100: cell 50 (m 0, c 5) at t = 9950 has w = -25 and t div 100 = 99.
  const double th = -25 * 1.57 / 5000 * 8;
  const scene9::Pose q = scene9::CellPose(9950, 0, 5);
  // A real quotient of 99.5 would move y by about 0.03, far beyond this tolerance, so the check
  // tells the two divisions apart.
  EXPECT_NEAR(q.y, std::sin(th) * 99 + std::cos(th) * 1000, 1e-3);
  EXPECT_NEAR(q.x, 10000 * std::sin(th), 1e-2);
  EXPECT_NEAR(q.z, std::cos(th) * 500, 1e-3);
}

// Cell 0 lands at time 0, so both w and the divisor 100 j are 0 and the plain flight formula would
// give 0 / 0. The pose must be finite and exactly the landed one.
TEST(Scene9Values, CellZeroAtTimeZeroHasItsLandedPose) {
  const scene9::Pose p = scene9::CellPose(0, 0, 0);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.pitch));
  ExpectPose(p, 0, 500, 500, 0, 0, 0, 0);
  ExpectPose(scene9::CellPose(1, 0, 0), 0, 500, 500, 0, 0, 0, 0);
}

TEST(Scene9Values, TheLastCellLandsAt19800AndRestsFrom20101) {
  EXPECT_EQ(scene9::CellPose(19800, 9, 9).phase, CellPhase::Flight);
  EXPECT_EQ(scene9::CellPose(19801, 9, 9).phase, CellPhase::Landed);
  EXPECT_EQ(scene9::CellPose(20100, 9, 9).phase, CellPhase::Sliding);
  EXPECT_EQ(scene9::CellPose(20101, 9, 9).phase, CellPhase::Resting);
}

// Fading in is 255 - t / 2, truncated after the subtraction: 254.5 gives 254 at t = 1. Fading out
// is (t - 20000) / 4. Alpha 0 still counts as drawn, unlike -1.
TEST(Scene9Values, Fades) {
  struct Row {
    int t, in, out;  // -1: not drawn
  } rows[] = {{0, 255, -1},    {1, 254, -1},     {509, 0, -1},     {510, -1, -1},
              {20000, -1, -1}, {20001, -1, 0},   {20004, -1, 1},   {21020, -1, 255}};
  for (const Row& r : rows) {
    EXPECT_EQ(scene9::FadeInAlpha(r.t).value_or(-1), r.in) << "t " << r.t;
    EXPECT_EQ(scene9::FadeOutAlpha(r.t).value_or(-1), r.out) << "t " << r.t;
  }
}

class Scene9Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    // One subset makes one draw per cube, so the mesh draws can be counted as cubes.
    show.MakeMesh(slots::kCubesMesh, 1);
    show.Draws();
  }
  std::vector<gpu::DrawRecord> FrameAt(int t) {
    show.Frame(&DrawScene9, timeline::Row(9).start, t);
    return show.Draws();
  }
  NullShow show;
};

TEST_F(Scene9Frame, HundredCubesWithFiniteMatricesFromTheFirstFrame) {
  // A copy of the generator, taken before the frame so that the values drawn from it can be
  // counted afterwards.
  m3d::CrtRandom before = m3d::SharedRandom();
  const auto first = FrameAt(0);
  EXPECT_EQ(testshow::DrawsSince(before), 2);  // the noise picture
  std::vector<m3d::Mat4> worlds;
  for (const auto& d : first) {
    if (!testshow::IsTestMeshDraw(d)) continue;
    worlds.push_back(d.world);
    for (const auto& row : d.world.m)
      for (float v : row) EXPECT_TRUE(std::isfinite(v));
  }
  ASSERT_EQ(worlds.size(), 100u);
  // Cell 0 is drawn first; at t = 0 it stands as it does once landed, at t = 1.
  const auto landed = FrameAt(1);
  for (const auto& d : landed) {
    if (!testshow::IsTestMeshDraw(d)) continue;
    // Exact matrix equality, for the first cube only; the others are still in flight and differ
    // between the two frames.
    EXPECT_EQ(d.world, worlds[0]);
    break;
  }
}

// The count shows presence, not visibility: at 509 and at 20001 the rectangle is drawn with alpha
// 0.
TEST_F(Scene9Frame, FadeRectanglesAtTheirEdges) {
  const uint32_t screen = gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE;
  EXPECT_EQ(testshow::CountWithFvf(FrameAt(509), screen), 1);
  EXPECT_EQ(testshow::CountWithFvf(FrameAt(510), screen), 0);
  EXPECT_EQ(testshow::CountWithFvf(FrameAt(20000), screen), 0);
  EXPECT_EQ(testshow::CountWithFvf(FrameAt(20001), screen), 1);
}

}  // namespace
