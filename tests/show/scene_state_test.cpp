// The scenes' start-up state: the random points of Scene 1's flight and the tuning values, made from the
// shared sequence in a fixed order; the rain's table, made at its first use.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gpu/device.h"
#include "platform/math/crt_random.h"
#include "show/show.h"
#include "support/show_fixture.h"

namespace {

TEST(SceneState, RandomPointsTakeThreeDrawsEachAndTuningIsOne) {
  testshow::NullShow show;  // its start-up state is made from wherever the sequence stood
  m3d::SharedRandom().SetState(1);  // the sequence as it stands when the show starts
  const m3d::CrtRandom before = m3d::SharedRandom();
  show.show.CreateSceneState();
  EXPECT_EQ(testshow::DrawsSince(before, 40000), 30000);

  const std::vector<RandomPoint>& points = show.state.flakes.randomPoints;
  ASSERT_EQ(points.size(), 10000u);
  // The runtime generator seeded with 1 starts 41, 18467, 6334, 26500, 19169, 15724.
  EXPECT_EQ(points[0].x, -9.0f);
  EXPECT_EQ(points[0].y, 17.0f);
  EXPECT_EQ(points[0].z, 24.0f);
  EXPECT_EQ(points[1].x, -50.0f);
  EXPECT_EQ(points[1].y, 19.0f);
  EXPECT_EQ(points[1].z, 114.0f);
  for (const RandomPoint& p : points) {
    ASSERT_TRUE(p.x >= -50 && p.x <= 49 && p.y >= -50 && p.y <= 49 && p.z >= -10 && p.z <= 139);
    ASSERT_TRUE(p.x == std::trunc(p.x) && p.y == std::trunc(p.y) && p.z == std::trunc(p.z));
  }
  for (int32_t v : show.state.tuning) EXPECT_EQ(v, 1);
}

TEST(SceneState, TheRainTableIsMadeAtItsFirstUse) {
  Rain rain;
  EXPECT_TRUE(rain.Particles().empty());
  rain.SpawnParticles(0, 1, 0, 10, 0, 1, 1, 0, 1, 1);
  ASSERT_EQ(rain.Particles().size(), static_cast<size_t>(kParticles));
  EXPECT_EQ(rain.Particles()[0].y, 10.0f);
  EXPECT_EQ(rain.Particles()[1].y, 0.0f);
}

TEST(SceneState, LoadingSpawnsTheFirstTwentyThousandParticles) {
  testshow::NullShow show;
  const m3d::CrtRandom before = m3d::SharedRandom();
  show.show.SpawnLoadingParticles();
  EXPECT_EQ(testshow::DrawsSince(before, 90000), 80000);
  const std::vector<Particle>& particles = show.state.rain.Particles();
  EXPECT_EQ(particles[19999].topY, 1000.0f);
  EXPECT_EQ(particles[19999].floorY, 0.0f);
  EXPECT_EQ(particles[19999].size, 1.5f);
  EXPECT_EQ(particles[20000].size, 0.0f);
}

}  // namespace
