// The car explosion's step rules, its flame pictures and scales, and what a frame draws.
#include <gtest/gtest.h>

#include <cmath>

#include "support/show_fixture.h"
#include "show/car_explosion.h"

namespace {

using testshow::NullShow;

TEST(Explosion, LaunchDrawsThreeValuesInOrder) {
  DebrisBody b;
  b.prevY = 42;
  m3d::CrtRandom expect = m3d::SharedRandom();
  explosion::LaunchBody(b, 1, 2, 3);
  const int r1 = expect.Next(), r2 = expect.Next(), r3 = expect.Next();
  EXPECT_EQ(testshow::DrawsSince(expect, 0), 0);
  EXPECT_EQ(b.x, 1.0f);
  EXPECT_EQ(b.y, 2.0f);
  EXPECT_EQ(b.z, 3.0f);
  EXPECT_EQ(b.vx, static_cast<float>(r3 % 1001) * 0.001f - 0.5f);
  EXPECT_EQ(b.vy, static_cast<float>(r2 % 1001) * 0.001f * 4.0f);
  EXPECT_EQ(b.vz, static_cast<float>(r1 % 1001) * 0.001f - 0.5f);
  EXPECT_EQ(b.dragX, 0.015f);
  EXPECT_EQ(b.gravity, 0.1f);
  EXPECT_EQ(b.dragZ, 0.015f);
  EXPECT_EQ(b.prevY, 42.0f);  // a launch leaves the previous height alone
}

// A body in flight far from every limit, at rest vertically.
DebrisBody Flying() {
  DebrisBody b;
  b.x = 10;
  b.y = 50;
  b.z = -10;
  b.prevY = 50;
  b.dragX = b.dragZ = 0.015f;
  b.gravity = 0.1f;
  return b;
}

TEST(Explosion, RelaunchRule) {
  const struct {
    const char* name;
    float s;
    float x, y, z;
    bool relaunched;
  } cases[] = {
      {"inside the launch window", 99.9f, 10, 50, -10, true},
      {"first frame of the flight", 100, 10, 50, -10, false},
      {"x at the box edge", 500, 1000, 50, -10, false},
      {"x past the box", 500, 1000.5f, 50, -10, true},
      {"z past the box", 500, 10, 50, -1000.5f, true},
      {"y at the bottom", 500, 10, -100, -10, false},
      {"y below the bottom", 500, 10, -100.5f, -10, true},
      {"not a number", 500, NAN, 50, -10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DebrisBody b = Flying();
    b.x = c.x;
    b.y = c.y;
    b.z = c.z;
    b.gravity = 0.25f;  // a launch resets it to 0.1
    const m3d::CrtRandom before = m3d::SharedRandom();
    explosion::StepBody(b, c.s, 0, -500, 0);
    EXPECT_EQ(testshow::DrawsSince(before, 3), c.relaunched ? 3 : 0);
    EXPECT_EQ(b.gravity, c.relaunched ? 0.1f : 0.25f);
  }
}

TEST(Explosion, VerticalBrakingFollowsTheLastMove) {
  DebrisBody up = Flying();
  up.prevY = 49;  // moved up last frame
  up.vy = 2;
  explosion::StepBody(up, 500, 0, -500, 0);
  EXPECT_NEAR(up.vy, 2.0f - 0.05f - 0.1f, 1e-6f);
  EXPECT_EQ(up.prevY, 50.0f);
  EXPECT_NEAR(up.y, 50.0f + up.vy, 1e-5f);

  DebrisBody down = Flying();  // y equal to prevY counts as not rising
  down.vy = -1;
  down.vx = 1;
  explosion::StepBody(down, 500, 0, -500, 0);
  EXPECT_NEAR(down.vy, -1.0f + 0.05f - 0.1f, 1e-6f);
  EXPECT_NEAR(down.vx, 0.985f, 1e-6f);
  EXPECT_NEAR(down.x, 10.985f, 1e-5f);
}

// A body that reaches the floor with exactly `vyAtFloor`: falling, at rest last frame's braking
// cancelled by vy = -0.05 and the pull chosen so that vy = -pull after the step.
DebrisBody Falling(float pull) {
  DebrisBody b = Flying();
  b.y = 0.5f;  // floor 0 (origin y = 10)
  b.prevY = 1.5f;
  b.vy = -0.05f;
  b.gravity = pull;
  return b;
}

TEST(Explosion, BounceOrRestAtTheFloor) {
  DebrisBody bounce = Falling(1.0f);
  explosion::StepBody(bounce, 500, 0, 10, 0);
  EXPECT_EQ(bounce.y, 0.0f);
  EXPECT_EQ(bounce.vy, 1.0f);

  DebrisBody rest = Falling(0.99f);
  explosion::StepBody(rest, 500, 0, 10, 0);
  EXPECT_EQ(rest.y, 0.0f);
  EXPECT_EQ(rest.vy, 0.0f);
}

TEST(Explosion, FlamePicturesAndScales) {
  const struct {
    float s;
    int j;
    int slot;
  } slots[] = {{0, 0, 55}, {0, 1, 60}, {0, 2, 50}, {99, 0, 55}, {100, 0, 56}, {1000, 0, 50}, {2345, 58, 53}};
  for (const auto& c : slots) EXPECT_EQ(explosion::FlameSlot(c.s, c.j), c.slot) << c.s << " " << c.j;

  const float scales[5] = {0.03f, 0.0230902f, 0.0119098f, 0.0119098f, 0.0230902f};
  for (int j = 0; j < 10; ++j) EXPECT_NEAR(explosion::FlameScale(j), scales[j % 5], 1e-6f) << j;

  EXPECT_EQ(explosion::BurstSlot(0, 0), 50);
  EXPECT_EQ(explosion::BurstSlot(0, 1), 55);
  EXPECT_EQ(explosion::BurstSlot(1499, 0), 64);
  EXPECT_EQ(explosion::BurstSlot(1499, 4), 50 + (200 + 14) % 15);
  EXPECT_NEAR(explosion::BurstScale(0), 0.065f, 1e-6f);
  EXPECT_NEAR(explosion::BurstScale(1), 0.025 * std::cos(72 * 0.017453292) + 0.04, 1e-6);
}

TEST(Explosion, NoLaunchWhenTheFirstCallIsPast100) {
  NullShow show;
  show.MakeMesh(9, 4);
  const m3d::CrtRandom before = m3d::SharedRandom();
  DrawCarExplosion(show.toolkit, show.state.carExplosion, 150, -554, 99.5f, 309);
  EXPECT_EQ(testshow::DrawsSince(before, 0), 0);
  for (const DebrisBody& b : show.state.carExplosion.flameBodies) {
    EXPECT_EQ(b.gravity, 0.0f);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
  }
  for (const DebrisBody& b : show.state.carExplosion.debrisBodies) EXPECT_EQ(b.dragX, 0.0f);
}

TEST(Explosion, FirstFramesLaunchEverything) {
  NullShow show;
  show.MakeMesh(9, 4);
  const m3d::CrtRandom before = m3d::SharedRandom();
  DrawCarExplosion(show.toolkit, show.state.carExplosion, 16, -554, 99.5f, 309);
  // Three draws for each of the four debris bodies, then for each of the 59 flames.
  EXPECT_EQ(testshow::DrawsSince(before, 1000), 3 * (4 + 59));
  EXPECT_EQ(show.state.carExplosion.debrisBodies[3].gravity, 0.1f);
  EXPECT_EQ(show.state.carExplosion.debrisBodies[4].gravity, 0.0f);  // beyond the car's subsets
  EXPECT_EQ(show.state.carExplosion.flameBodies[58].gravity, 0.1f);
  EXPECT_EQ(show.state.carExplosion.flameBodies[59].gravity, 0.0f);  // the sixtieth flame is never used
  EXPECT_NEAR(show.state.carExplosion.flameBodies[0].x, -554.0f + show.state.carExplosion.flameBodies[0].vx, 1e-3f);

  const auto d = show.Draws();
  // Four debris subsets, the moving flames, five burst flames.
  ASSERT_GE(d.size(), 4u + 5u);
  const auto debris = testshow::Find(d, testshow::IsTestMeshDraw);
  EXPECT_EQ(debris, (std::vector<size_t>{0, 1, 2, 3}));
  const auto flames = testshow::Find(d, testshow::IsQuad);
  ASSERT_EQ(flames.size(), d.size() - 4);
  // Every flame is drawn double-sided and added, depth-tested without writing depth.
  const auto& flame = d[flames[0]];
  EXPECT_EQ(testshow::StateOf(flame, gpu::RS_CULLMODE), gpu::CULL_NONE);
  EXPECT_EQ(testshow::StateOf(flame, gpu::RS_ZENABLE), 1u);
  EXPECT_EQ(testshow::StateOf(flame, gpu::RS_ZWRITEENABLE), 0u);
  EXPECT_EQ(testshow::StateOf(flame, gpu::RS_SRCBLEND), gpu::BLEND_ONE);
  // The last burst flame stands at 288 degrees on the ellipse around the origin.
  const float k = 0.017453292f;
  EXPECT_NEAR(testshow::Origin(d.back()).x, 10 * std::cos(288 * k) - 554, 1e-3f);
  EXPECT_NEAR(testshow::Origin(d.back()).z, 15 * std::cos(288 * k) + 309, 1e-3f);
}

TEST(Explosion, FlamesAtRestAreNotDrawnAndTheBurstEnds) {
  NullShow show;
  CarExplosion& explosion = show.state.carExplosion;
  // Every flame comes to rest on the floor this frame except flame 0, which bounces.
  for (DebrisBody& b : explosion.flameBodies) b = Falling(0.99f);
  explosion.flameBodies[0] = Falling(1.0f);
  DrawCarExplosion(show.toolkit, explosion, 1500, 0, 10, 0);
  auto d = show.Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(explosion.flameBodies[0].vy, 1.0f);
  EXPECT_NEAR(testshow::ScaleX(d[0]), 0.03f, 1e-6f);

  // One millisecond earlier the five burst flames follow the flames.
  for (DebrisBody& b : explosion.flameBodies) b = Falling(0.99f);
  DrawCarExplosion(show.toolkit, explosion, 1499, 0, 10, 0);
  d = show.Draws();
  EXPECT_EQ(d.size(), 5u);
}

}  // namespace
