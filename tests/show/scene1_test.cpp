// Scene 1: the value bands of the tube and the logos, the flake flight, and the layers of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "support/show_fixture.h"
#include "show/scene1.h"

namespace {

using testshow::NullShow;

TEST(Scene1, TintAndLogoBands) {
  const struct {
    int32_t t;
    float f, m, l;
  } cases[] = {
      {0, 0, 0, 0},
      {1999, 0.049975f, 0.09995f, 0},
      {2000, 0.05f, 0.1f, 0},
      {2999, 0.05f, 0.1f, 0},
      {3000, 0.05f, 0.1f, 0},
      {4000, 0.05f, 0.1f, 0.05f},
      {5000, 0.05f, 0.1f, 0.1f},
      {7999, 0.05f, 0.1f, 0.1f},
      {8000, 0.05f, 0.1f, 0.1f},
      {10000, 0.15f, 0, 0},
      {11000, 0.2f, -0.05f, -0.05f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(scene1::TubeTint(c.t), c.f, 1e-6f);
    EXPECT_NEAR(scene1::FirstLogoLevel(c.t), c.m, 1e-6f);
    EXPECT_NEAR(scene1::SecondLogoLevel(c.t), c.l, 1e-6f);
  }
}

TEST(Scene1, FlightStartsAfter8000AndLogosMoveInDepth) {
  EXPECT_FALSE(scene1::FlakesDrawn(8000));
  EXPECT_TRUE(scene1::FlakesDrawn(8001));
  EXPECT_NEAR(scene1::FlakeSpeed(8001), 1.0f / 300.0f, 1e-9f);
  EXPECT_LT(scene1::FlakeGain(8499), 0.0f);
  EXPECT_EQ(scene1::FlakeGain(8500), 0.0f);
  EXPECT_NEAR(scene1::FlakeGain(11000), 25.0f, 1e-4f);
  EXPECT_EQ(scene1::LogoDepthsAt(0).first, 20.0f);
  EXPECT_EQ(scene1::LogoDepthsAt(0).second, 220.0f);
  EXPECT_NEAR(scene1::LogoDepthsAt(11000).first, 240.0f, 1e-4f);
  EXPECT_NEAR(scene1::LogoDepthsAt(11000).second, 0.0f, 1e-4f);
  EXPECT_NEAR(scene1::TubeSwing(0), std::sin(0.94), 1e-6);
}

TEST(Scene1, FlakeIsReseededOnlyBelowMinusTwo) {
  const struct {
    float d;
    bool reseeded;
  } cases[] = {{-2.0f, false}, {139.0f, false}, {-2.0001f, true}, {-500.0f, true}, {NAN, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    RandomPoint p{7, -9, c.d};
    m3d::CrtRandom expect = m3d::SharedRandom();
    const bool reseeded = scene1::StepFlake(p, 0.5f);
    EXPECT_EQ(reseeded, c.reseeded);
    if (c.reseeded) {
      const int r1 = expect.Next();
      const int r2 = expect.Next();
      EXPECT_EQ(p.x, static_cast<float>(r1 % 80 - 40));
      EXPECT_EQ(p.y, static_cast<float>(r2 % 80 - 40));
      EXPECT_EQ(p.z, 149.5f);
      EXPECT_EQ(testshow::DrawsSince(expect, 0), 0);
    } else {
      EXPECT_EQ(p.x, 7.0f);
      EXPECT_EQ(p.y, -9.0f);
      EXPECT_EQ(p.z, c.d - 0.5f);
    }
  }
}

TEST(Scene1, FlakeFlightDrawsEachRecordAtItsDepth) {
  NullShow show;
  Flakes& flakes = show.state.flakes;
  flakes.randomPoints[0] = {3, 4, 100};
  flakes.randomPoints[1] = {-5, 6, 0};
  DrawFlakeFlight(show.toolkit, flakes, 2, 10.0f, 2.0f, 2.0f);
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 2u);
  // Record 0 moves to d = 90: depth 150 - 90 = 60, opacity 2 * (1 - 0.007 * 90) = 0.74.
  EXPECT_NEAR(testshow::Origin(draws[0]).x, 3.0f, 1e-5f);
  EXPECT_NEAR(testshow::Origin(draws[0]).z, 60.0f, 1e-4f);
  EXPECT_NEAR(draws[0].material.Diffuse.a, 0.74f, 1e-5f);
  EXPECT_NEAR(draws[0].material.Diffuse.r, 0.37f, 1e-5f);
  EXPECT_NEAR(testshow::ScaleX(draws[0]), 0.004f, 1e-7f);
  // Record 1 moves to d = -10: depth 160, opacity slightly above the gain.
  EXPECT_NEAR(testshow::Origin(draws[1]).z, 160.0f, 1e-4f);
  EXPECT_NEAR(draws[1].material.Diffuse.a, 2.14f, 1e-5f);
  EXPECT_EQ(flakes.randomPoints[1].z, -10.0f);
  // Nothing for a count of zero, and no random draw.
  const m3d::CrtRandom before = m3d::SharedRandom();
  DrawFlakeFlight(show.toolkit, flakes, 0, 10.0f, 2.0f, 2.0f);
  EXPECT_TRUE(show.Draws().empty());
  EXPECT_EQ(testshow::DrawsSince(before, 0), 0);
}

TEST(Scene1, FrameLayers) {
  NullShow show;
  show.MakeMesh(1, 2);
  const gpu::Texture* logo1 = show.MakeTexture(6);
  const gpu::Texture* logo2 = show.MakeTexture(7);
  // The tube's tint f and the logos' levels m and l by time band: f rises to 0.05 by 2000 and on from
  // 8000 by 0.00005 a millisecond; m and l stand at 0.1 from 5000 and fall by 0.00005 from 8000.
  const struct {
    int32_t t;
    size_t draws;  // fade quad, two tube subsets, flakes, two logos
    float f, m, l;
  } cases[] = {{0, 5, 0, 0, 0},
               {8000, 5, 0.05f, 0.1f, 0.1f},
               {8001, 30, 0.05005f, 0.09995f, 0.09995f},
               {11000, 30, 0.2f, -0.05f, -0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    show.Frame(&DrawScene1, 0, c.t);
    const auto d = show.Draws();
    ASSERT_EQ(d.size(), c.draws);
    // The fade quad multiplies the previous frame, before anything else.
    const auto fade = testshow::Find(d, [](const auto& r) {
      return testshow::StateOf(r, gpu::RS_DESTBLEND) == gpu::BLEND_SRCCOLOR;
    });
    ASSERT_EQ(fade, std::vector<size_t>{0});
    EXPECT_NEAR(d[0].material.Diffuse.r, 0.65f * 0.65f, 1e-6f);
    // The tubes: wireframe, additive, cyan of the tint, swung opposite ways.
    const auto tubes = testshow::Find(d, testshow::IsTestMeshDraw);
    ASSERT_EQ(tubes.size(), 2u);
    for (size_t i : tubes) {
      EXPECT_EQ(testshow::StateOf(d[i], gpu::RS_FILLMODE), gpu::FILL_WIREFRAME);
      EXPECT_EQ(testshow::StateOf(d[i], gpu::RS_SRCBLEND), gpu::BLEND_ONE);
      EXPECT_EQ(d[i].material.Diffuse.r, 0.0f);
      EXPECT_NEAR(d[i].material.Diffuse.g, c.f, 1e-6f);
      EXPECT_NEAR(testshow::Origin(d[i]).z, 50.0f, 1e-5f);
    }
    EXPECT_NEAR(d[tubes[0]].world.m[2][0], -d[tubes[1]].world.m[2][0], 1e-6f);
    // The logos last, solid fill, with the identity view.
    const auto first = testshow::Find(d, [&](const auto& r) { return r.texture == logo1; });
    const auto second = testshow::Find(d, [&](const auto& r) { return r.texture == logo2; });
    ASSERT_EQ(first, std::vector<size_t>{d.size() - 2});
    ASSERT_EQ(second, std::vector<size_t>{d.size() - 1});
    EXPECT_EQ(testshow::StateOf(d[second[0]], gpu::RS_FILLMODE), gpu::FILL_SOLID);
    EXPECT_TRUE(d[second[0]].view == m3d::Identity());
    EXPECT_NEAR(d[first[0]].material.Diffuse.r, c.m, 1e-6f);
    EXPECT_NEAR(d[second[0]].material.Diffuse.r, c.l, 1e-6f);
  }
}

}  // namespace
