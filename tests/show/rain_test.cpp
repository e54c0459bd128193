// The rain's particles on the null device: where they are placed, how they move, when they respawn, and
// their streaks in the triangle batch.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "show/rain.h"
#include "support/show_fixture.h"

using testshow::NullShow;

namespace {

using testrecords::ExpectVertex;

// Each test gets its own show and rain table. SetUp takes the draws recorded so far, so a later
// show.Draws() returns only what the test itself caused.
class RainTest : public ::testing::Test {
 protected:
  void SetUp() override { show.Draws(); }
  QuadVertex BatchVertex(int index) { return show.BatchVertex(index); }
  NullShow show;
  Rain rain;
};

// The spawn values that depend on random numbers; the tests check the fixed ones directly.
struct Expected {
  float x, z, vy;
};

// What SpawnParticles must give the next particle, from a copy of the generator.
Expected NextSpawn(m3d::CrtRandom& r, float cx, float cz, float ex, float ez, float fall) {
  // The remainder by 1001 gives 0 to 1000, so each factor runs from 0 to 1 with both ends
  // included. The order matters: first x, then z, then the fall speed.
  const float u1 = static_cast<float>(r.Next() % 1001) * 0.001f;
  const float u2 = static_cast<float>(r.Next() % 1001) * 0.001f;
  const float u3 = static_cast<float>(r.Next() % 1001) * 0.001f;
  // A spawn takes four numbers. The fourth affects nothing compared here, but skipping it would
  // put the copy out of step for the next particle.
  r.Next();
  // A factor of 0 gives centre minus extent and 1 gives centre plus extent: centre 10 and extent
  // 100 span -90 to 110. The speed is negative because particles fall towards smaller y.
  return {u1 * ex * 2 + cx - ex, u2 * ez * 2 + cz - ez, -((u3 * 0.5f + 1) * fall)};
}

// Comparing bytes covers every field at once, and is stricter than ==: 0.0f and -0.0f count as
// different.
bool SameBits(const Particle& a, const Particle& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(RainTest, SpawnScattersOverTheEmitterWithFourDrawsEach) {
  // The copy must be taken before the spawn, since it replays the same numbers in the loop below.
  m3d::CrtRandom copy = m3d::SharedRandom();
  rain.SpawnParticles(5, 3, 10, 1000, -20, 100, 50, -4, 1.5f, 0.02f);
  EXPECT_EQ(testshow::DrawsSince(copy), 12);
  for (int i = 5; i < 8; ++i) {
    const Expected e = NextSpawn(copy, 10, -20, 100, 50, 0.02f);
    const Particle& p = rain.Particles()[i];
    EXPECT_FLOAT_EQ(p.x, e.x);
    EXPECT_EQ(p.y, 1000.0f);
    EXPECT_FLOAT_EQ(p.z, e.z);
    EXPECT_FLOAT_EQ(p.vy, e.vy);
    EXPECT_EQ(p.vx, 0.0f);
    EXPECT_EQ(p.vz, -0.0005f);
    // Inside the rectangle, falling between 1 and 1.5 times the fall speed.
    EXPECT_GE(p.x, -90.0f);
    EXPECT_LE(p.x, 110.0f);
    EXPECT_GE(p.z, -70.0f);
    EXPECT_LE(p.z, 30.0f);
    EXPECT_LE(p.vy, -0.02f);
    EXPECT_GE(p.vy, -0.03f);
    EXPECT_EQ(p.size, 1.5f);
    EXPECT_EQ(p.centreX, 10.0f);
    EXPECT_EQ(p.topY, 1000.0f);
    EXPECT_EQ(p.centreZ, -20.0f);
    EXPECT_EQ(p.extentX, 100.0f);
    EXPECT_EQ(p.extentZ, 50.0f);
    EXPECT_EQ(p.floorY, -4.0f);
    EXPECT_EQ(p.fallSpeed, 0.02f);
  }
  // The places on either side of the range 5 to 7 must still hold a default particle.
  EXPECT_TRUE(SameBits(rain.Particles()[4], Particle{}));
  EXPECT_TRUE(SameBits(rain.Particles()[8], Particle{}));
}

TEST_F(RainTest, EmptyAndOutOfTableSpawnsChangeNothing) {
  // A range that runs past either end is refused whole, not clipped: with {kParticles - 1, 2} even
  // the valid last place stays untouched. With {1, INT_MAX} the sum first + count does not fit in
  // an int.
  struct Case {
    int first, count;
  } cases[] = {{0, 0}, {10, -5}, {kParticles - 1, 2}, {kParticles, 1}, {-1, 2}, {1, INT_MAX}, {INT_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
    m3d::CrtRandom copy = m3d::SharedRandom();
    rain.SpawnParticles(c.first, c.count, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(testshow::DrawsSince(copy), 0);
    EXPECT_TRUE(SameBits(rain.ParticleAt(0), Particle{}));
    EXPECT_TRUE(SameBits(rain.ParticleAt(kParticles - 1), Particle{}));
  }
  // The last place of the table is inside it.
  rain.SpawnParticles(kParticles - 1, 1, 0, 7, 0, 1, 1, 0, 1, 1);
  EXPECT_EQ(rain.Particles()[kParticles - 1].y, 7.0f);
}

// A particle placed by hand: falling from height y at speed vy per 100 units of step.
Particle Falling(float y, float vy, float floorY) {
  // vx is not zero, so a respawn, which sets it to 0, can be told from an ordinary move.
  Particle p;
  p.x = 3;
  p.y = y;
  p.z = 4;
  p.vx = 5;
  p.vy = vy;
  p.vz = -0.0005f;
  p.size = 1.5f;
  p.centreX = 0;
  p.topY = 1000;
  p.centreZ = 0;
  p.extentX = 1000;
  p.extentZ = 1000;
  p.floorY = floorY;
  p.fallSpeed = 0.02f;
  return p;
}

TEST_F(RainTest, UpdateMovesByStepTimesVelocityAndKeepsAParticleAtItsFloor) {
  // One update moves y by 100 x -1 x 0.01, from 10 to 9. Only a particle strictly below its floor
  // respawns.
  rain.ParticleAt(0) = Falling(10, -1, 9);  // lands exactly on its floor: kept
  m3d::CrtRandom copy = m3d::SharedRandom();
  rain.UpdateParticles(show.toolkit, 0, 1, 100);
  EXPECT_EQ(testshow::DrawsSince(copy), 0);
  const Particle& p = rain.Particles()[0];
  EXPECT_FLOAT_EQ(p.x, 3 + 100 * 5 * 0.01f);
  EXPECT_EQ(p.y, 9.0f);
  EXPECT_FLOAT_EQ(p.z, 4 - 100 * 0.0005f * 0.01f);

  // Its streak: base 2w wide (w = s / 15) at s below it, tip 30 s above and s towards +z.
  const float s = 1.5f, w = 1.5f * 0.06666667f;
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 1u);
  EXPECT_EQ(draws[0].texture, nullptr);
  // With s = 1.5, w is 0.1: around x = 8 and y = 9 the base runs from 7.9 to 8.1 at height 7.5,
  // and the tip is at height 54.
  ExpectVertex(BatchVertex(0), p.x - w, p.y - s, p.z + w, 0x0FFFFFFF, 0, 0);
  ExpectVertex(BatchVertex(1), p.x, p.y + 30 * s, p.z + s, 0x0FFFFFFF, 0, 0);
  ExpectVertex(BatchVertex(2), p.x + w, p.y - s, p.z + w, 0x0FFFFFFF, 0, 0);
}

TEST_F(RainTest, AParticleBelowItsFloorRespawnsAndIsDrawnAtItsNewPlace) {
  rain.ParticleAt(0) = Falling(10, -1, 9);    // kept
  rain.ParticleAt(1) = Falling(10, -1, 9.5f);  // falls to 9, below 9.5: respawned
  m3d::CrtRandom copy = m3d::SharedRandom();
  rain.UpdateParticles(show.toolkit, 0, 2, 100);
  EXPECT_EQ(testshow::DrawsSince(copy), 4);

  // The respawn uses the emitter stored in the particle itself: centre 0, 0, extents of 1000 and
  // fall speed 0.02.
  const Expected e = NextSpawn(copy, 0, 0, 1000, 1000, 0.02f);
  const Particle& p = rain.Particles()[1];
  EXPECT_EQ(p.y, 1000.0f);  // topY exactly
  EXPECT_FLOAT_EQ(p.x, e.x);
  EXPECT_FLOAT_EQ(p.z, e.z);
  EXPECT_FLOAT_EQ(p.vy, e.vy);
  EXPECT_EQ(p.vx, 0.0f);
  EXPECT_EQ(p.floorY, 9.5f);  // emitter kept
  EXPECT_EQ(p.size, 1.5f);
  EXPECT_EQ(p.fallSpeed, 0.02f);

  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  // Each streak has three vertices with the tip in the middle, so the second tip is 3 + 1.
  const QuadVertex tip = BatchVertex(4);  // second streak's tip
  EXPECT_EQ(tip.x, p.x);
  EXPECT_EQ(tip.y, 1000.0f + 30 * 1.5f);
  EXPECT_EQ(tip.z, p.z + 1.5f);
}

TEST_F(RainTest, UpdateOfNothingDrawsAnEmptyBatchAndRefusedRangesDoNothing) {
  // Neither an empty batch nor a refused range records a draw, so the texture left on stage 0 is
  // what tells them apart.
  gpu::Texture* texture = show.MakeTexture(7);
  rain.ParticleAt(0) = Falling(10, -1, 0);
  const Particle before = rain.Particles()[0];
  show.device->SetTexture(0, texture);
  rain.UpdateParticles(show.toolkit, 0, 0, 100);
  EXPECT_TRUE(SameBits(rain.Particles()[0], before));
  EXPECT_TRUE(show.Draws().empty());
  EXPECT_EQ(show.device->GetTexture(0), nullptr);  // the empty batch was drawn untextured

  show.device->SetTexture(0, texture);
  rain.UpdateParticles(show.toolkit, kParticles - 1, 2, 100);
  rain.UpdateParticles(show.toolkit, -1, 2, 100);
  EXPECT_TRUE(SameBits(rain.Particles()[0], before));
  EXPECT_TRUE(show.Draws().empty());
  EXPECT_EQ(show.device->GetTexture(0), texture);  // refused: not drawn
}

TEST_F(RainTest, TenThousandStreaksGoOutInOneDraw) {
  // Twice as many particles are placed as are updated, so the second half shows whether the update
  // strays past its range.
  rain.SpawnParticles(0, 20000, 0, 1000, 0, 1000, 1000, 0, 1.5f, 0.02f);
  std::vector<Particle> untouched(rain.Particles().begin() + 10000, rain.Particles().begin() + 20000);
  // This step lowers a particle by about 22 to 33 units, so from 1000 none comes near the floor at
  // 0 and none respawns.
  rain.UpdateParticles(show.toolkit, 0, 10000, 110950);
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 10000u);
  EXPECT_EQ(show.toolkit.Batch().VertexCount(), 0);
  EXPECT_EQ(std::memcmp(untouched.data(), &rain.Particles()[10000], untouched.size() * sizeof(Particle)), 0);
}

}  // namespace
