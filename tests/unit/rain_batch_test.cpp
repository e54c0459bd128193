// Triangle batch and rain particles on the null device.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "show_fixture.h"

using testshow::NullShow;

namespace {

// Each test gets a new show on its own null device, so the batch, the particle table and the
// recorded draws start fresh. The random generator is shared by the whole process, so tests copy
// its state instead of assuming one.
class BatchTest : public ::testing::Test {
 protected:
  // Taking the records also empties the list, so the counts in a test cover only its own draws.
  void SetUp() override { show.Draws(); }
  NullShow show;
  // Must stay declared after show: members are initialised in declaration order, and this
  // reference binds to show.app.
  DemoApp& app = show.app;
};

// Compares floats exactly, which works because callers pass either the literals they appended or
// sums that round the same way. The checks are not fatal, so one bad vertex reports every field
// that differs.
void ExpectVertex(const QuadVertex& v, float x, float y, float z, uint32_t colour, float u, float tv) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
  EXPECT_EQ(v.diffuse, colour);
  EXPECT_EQ(v.u, u);
  EXPECT_EQ(v.v, tv);
}

TEST_F(BatchTest, TriangleAndQuadAreWrittenInOrderAndDrawnInOneCall) {
  // A triangle takes 3 places and a quad 6 (two triangles without shared corners), so the count
  // goes 3, then 9, and the draw has 9 / 3 = 3 primitives.
  app.AddBatchTriangle(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(app.batchVertexCount, 3);
  const float p1[3] = {10, 11, 12}, p2[3] = {20, 21, 22}, p3[3] = {30, 31, 32}, p4[3] = {40, 41, 42};
  const float uv1[2] = {0.1f, 0.2f}, uv2[2] = {0.3f, 0.4f}, uv3[2] = {0.5f, 0.6f}, uv4[2] = {0.7f, 0.8f};
  app.AddBatchQuad(p1, p2, p3, p4, uv1, uv2, uv3, uv4);
  EXPECT_EQ(app.batchVertexCount, 9);
  app.DrawBatchUntextured();
  EXPECT_EQ(app.batchVertexCount, 0);

  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, gpu::PT_TRIANGLELIST);
  EXPECT_EQ(draws[0].fvf, 0x142u);
  EXPECT_EQ(draws[0].primitiveCount, 3u);
  EXPECT_EQ(draws[0].texture, nullptr);

  // A triangle: white with alpha 15, texture coordinates (0, 0).
  ExpectVertex(show.BatchVertex(0), 1, 2, 3, 0x0FFFFFFF, 0, 0);
  ExpectVertex(show.BatchVertex(1), 4, 5, 6, 0x0FFFFFFF, 0, 0);
  ExpectVertex(show.BatchVertex(2), 7, 8, 9, 0x0FFFFFFF, 0, 0);
  // A quad: (p2, p4, p3) red, blue, green with alpha 0, then (p2, p3, p1) white with alpha 15.
  ExpectVertex(show.BatchVertex(3), 20, 21, 22, 0x00FF0000, 0.3f, 0.4f);
  ExpectVertex(show.BatchVertex(4), 40, 41, 42, 0x000000FF, 0.7f, 0.8f);
  ExpectVertex(show.BatchVertex(5), 30, 31, 32, 0x0000FF00, 0.5f, 0.6f);
  ExpectVertex(show.BatchVertex(6), 20, 21, 22, 0x0FFFFFFF, 0.3f, 0.4f);
  ExpectVertex(show.BatchVertex(7), 30, 31, 32, 0x0FFFFFFF, 0.5f, 0.6f);
  ExpectVertex(show.BatchVertex(8), 10, 11, 12, 0x0FFFFFFF, 0.1f, 0.2f);

  // Emptied by the draw: the next append starts again at vertex 0.
  app.AddBatchTriangle(-1, -2, -3, -4, -5, -6, -7, -8, -9);
  app.DrawBatchUntextured();
  ExpectVertex(show.BatchVertex(0), -1, -2, -3, 0x0FFFFFFF, 0, 0);
  const auto again = show.Draws();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].primitiveCount, 1u);
}

TEST_F(BatchTest, DrawBatchBindsTheSlotsTexture) {
  gpu::Texture* texture = show.MakeTexture(20);
  // At least one triangle is needed here, because the null device keeps no record of a draw
  // without primitives.
  app.AddBatchTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0);
  app.DrawBatch(20);
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].texture, texture);
  EXPECT_EQ(show.device->GetTexture(0), texture);
  // An empty batch is drawn too (zero triangles, which the device records as nothing).
  app.DrawBatchUntextured();
  EXPECT_TRUE(show.Draws().empty());
  // The cleared stage-0 texture is the only evidence that the empty batch reached the device,
  // since the slot's texture was still bound before the call.
  EXPECT_EQ(show.device->GetTexture(0), nullptr);
}

TEST_F(BatchTest, AppendsPastTheRoomAreDroppedWhole) {
  // 266,662 triangles and two quads fill 799,998 of the 800,000 places.
  for (int i = 0; i < 266662; ++i) app.AddBatchTriangle(1, 1, 1, 2, 2, 2, 3, 3, 3);
  const float a[3] = {5, 5, 5}, uv[2] = {0, 0};
  app.AddBatchQuad(a, a, a, a, uv, uv, uv, uv);
  app.AddBatchQuad(a, a, a, a, uv, uv, uv, uv);
  // 266,662 x 3 = 799,986, plus 2 x 6 = 799,998. This is fatal because the two refusals below only
  // mean something with exactly two places left.
  ASSERT_EQ(app.batchVertexCount, 799998);
  app.AddBatchTriangle(9, 9, 9, 9, 9, 9, 9, 9, 9);  // needs 800,001
  app.AddBatchQuad(a, a, a, a, uv, uv, uv, uv);      // needs 800,004
  EXPECT_EQ(app.batchVertexCount, 799998);
  app.DrawBatchUntextured();
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 266666u);
  // The last vertex is the second quad's p1, which shows that neither refused append wrote over
  // the end of the batch.
  ExpectVertex(show.BatchVertex(799997), 5, 5, 5, 0x0FFFFFFF, 0, 0);
}

// The limit follows the size of the current buffer, not a fixed 800,000. Ten places hold three
// triangles (9 vertices); the fourth would need 12 and is dropped whole, leaving one place unused.
TEST(BatchRoom, BoundedByWhatTheBufferHolds) {
  NullShow show;
  show.MakeBatchBuffer(10 * 24);  // ten vertices
  for (int i = 0; i < 4; ++i) show.app.AddBatchTriangle(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(show.app.batchVertexCount, 9);

  NullShow none;  // no buffer at all: nothing is appended and nothing breaks
  none.app.batchVertexBuffer.reset();
  none.app.AddBatchTriangle(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(none.app.batchVertexCount, 0);
  // Drawing must also cope with the missing buffer, here with a texture slot that was never
  // filled.
  none.app.DrawBatch(3);
  EXPECT_EQ(none.app.batchVertexCount, 0);
}

// --- particles ---

struct Expected {
  // Only the values that depend on random numbers; the rest of a spawned particle follows directly
  // from the arguments.
  float x, z, vy;
};

// What SpawnParticles must give the next particle, from a copy of the generator.
Expected NextSpawn(m3d::CrtRandom& r, float cx, float cz, float ex, float ez, float fall) {
  // The remainder is 0 to 1000, so each factor runs from 0 to 1 inclusive in steps of 0.001.
  const float u1 = static_cast<float>(r.Next() % 1001) * 0.001f;
  const float u2 = static_cast<float>(r.Next() % 1001) * 0.001f;
  const float u3 = static_cast<float>(r.Next() % 1001) * 0.001f;
  // The fourth value is not used in the prediction but has to be consumed. Without this the copy
  // would fall one value behind per particle, and every particle after the first would be
  // predicted wrongly.
  r.Next();
  // The extents are half widths: u1 = 0 gives cx - ex, 0.5 gives cx and 1 gives cx + ex. The speed
  // is negative, from -fall at u3 = 0 to -1.5 x fall at u3 = 1.
  return {u1 * ex * 2 + cx - ex, u2 * ez * 2 + cz - ez, -((u3 * 0.5f + 1) * fall)};
}

// Stricter than comparing floats, since 0.0 and -0.0 count as different here.
bool SameBits(const Particle& a, const Particle& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(BatchTest, SpawnScattersOverTheEmitterWithFourDrawsEach) {
  // The copy has to be taken before the spawn. DrawsSince receives it by value, so it still stands
  // at the old state when NextSpawn replays the same values below.
  m3d::CrtRandom copy = m3d::SharedRandom();
  app.SpawnParticles(5, 3, 10, 1000, -20, 100, 50, -4, 1.5f, 0.02f);
  EXPECT_EQ(testshow::DrawsSince(copy), 12);
  for (int i = 5; i < 8; ++i) {
    const Expected e = NextSpawn(copy, 10, -20, 100, 50, 0.02f);
    const Particle& p = app.particles[i];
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
  // The neighbours on both sides of places 5 to 7 must still be default particles.
  EXPECT_TRUE(SameBits(app.particles[4], Particle{}));
  EXPECT_TRUE(SameBits(app.particles[8], Particle{}));
}

TEST_F(BatchTest, EmptyAndOutOfTableSpawnsChangeNothing) {
  // A range that only partly fits is refused as a whole, not cut to size. The INT_MAX cases cover
  // ranges whose end, first + count, does not fit in an int.
  struct Case {
    int first, count;
  } cases[] = {{0, 0}, {10, -5}, {kParticles - 1, 2}, {kParticles, 1}, {-1, 2}, {1, INT_MAX}, {INT_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
    m3d::CrtRandom copy = m3d::SharedRandom();
    app.SpawnParticles(c.first, c.count, 1, 2, 3, 4, 5, 6, 7, 8);
    // A refused spawn must not use up random numbers either, or everything that draws from the
    // shared generator later would change.
    EXPECT_EQ(testshow::DrawsSince(copy), 0);
    EXPECT_TRUE(SameBits(app.particles[0], Particle{}));
    EXPECT_TRUE(SameBits(app.particles[kParticles - 1], Particle{}));
  }
  // The last place of the table is inside it.
  app.SpawnParticles(kParticles - 1, 1, 0, 7, 0, 1, 1, 0, 1, 1);
  EXPECT_EQ(app.particles[kParticles - 1].y, 7.0f);
}

// A particle placed by hand: falling from height y at speed vy per 100 units of step.
Particle Falling(float y, float vy, float floorY) {
  Particle p;
  p.x = 3;
  p.y = y;
  p.z = 4;
  p.vx = 5;
  p.vy = vy;
  p.vz = -0.0005f;
  p.size = 1.5f;
  p.centreX = 0;
  // The height a respawned particle returns to; centre 0 and extent 1000 give the rectangle it is
  // scattered over.
  p.topY = 1000;
  p.centreZ = 0;
  p.extentX = 1000;
  p.extentZ = 1000;
  p.floorY = floorY;
  p.fallSpeed = 0.02f;
  return p;
}

TEST_F(BatchTest, UpdateMovesByStepTimesVelocityAndKeepsAParticleAtItsFloor) {
  // 10 + 100 x -1 x 0.01 = 9, equal to the floor. Only a height below the floor causes a respawn.
  app.particles[0] = Falling(10, -1, 9);  // lands exactly on its floor: kept
  m3d::CrtRandom copy = m3d::SharedRandom();
  app.UpdateParticles(0, 1, 100);
  // No random value was used, so the particle was moved and not respawned.
  EXPECT_EQ(testshow::DrawsSince(copy), 0);
  const Particle& p = app.particles[0];
  EXPECT_FLOAT_EQ(p.x, 3 + 100 * 5 * 0.01f);
  EXPECT_EQ(p.y, 9.0f);
  EXPECT_FLOAT_EQ(p.z, 4 - 100 * 0.0005f * 0.01f);

  // Its streak: base 2w wide (w = s / 15) at s below it, tip 30 s above and s towards +z.
  const float s = 1.5f, w = 1.5f * 0.06666667f;
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 1u);
  EXPECT_EQ(draws[0].texture, nullptr);
  // With s = 1.5 and w = 0.1 the particle at height 9 has its base at 7.5 and its tip at 54. The
  // comparison is exact, so regrouping these sums could change the last bit and fail the test.
  ExpectVertex(show.BatchVertex(0), p.x - w, p.y - s, p.z + w, 0x0FFFFFFF, 0, 0);
  ExpectVertex(show.BatchVertex(1), p.x, p.y + 30 * s, p.z + s, 0x0FFFFFFF, 0, 0);
  ExpectVertex(show.BatchVertex(2), p.x + w, p.y - s, p.z + w, 0x0FFFFFFF, 0, 0);
}

TEST_F(BatchTest, AParticleBelowItsFloorRespawnsAndIsDrawnAtItsNewPlace) {
  app.particles[0] = Falling(10, -1, 9);    // kept
  app.particles[1] = Falling(10, -1, 9.5f);  // falls to 9, below 9.5: respawned
  m3d::CrtRandom copy = m3d::SharedRandom();
  app.UpdateParticles(0, 2, 100);
  // Four values for two particles: only the second respawned. The kept one used none, so the first
  // prediction from the copy belongs to particle 1.
  EXPECT_EQ(testshow::DrawsSince(copy), 4);

  const Expected e = NextSpawn(copy, 0, 0, 1000, 1000, 0.02f);
  const Particle& p = app.particles[1];
  // An exact match shows that the new particle is not moved any further within the same update.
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
  // Each streak has three vertices with the tip in the middle, so the second streak fills 3 to 5
  // and its tip is 4.
  const QuadVertex tip = show.BatchVertex(4);  // second streak's tip
  EXPECT_EQ(tip.x, p.x);
  EXPECT_EQ(tip.y, 1000.0f + 30 * 1.5f);
  EXPECT_EQ(tip.z, p.z + 1.5f);
}

TEST_F(BatchTest, UpdateOfNothingDrawsAnEmptyBatchAndRefusedRangesDoNothing) {
  gpu::Texture* texture = show.MakeTexture(7);
  app.particles[0] = Falling(10, -1, 0);
  const Particle before = app.particles[0];
  // Bound by hand so that the change to no texture can be seen, as an empty batch leaves no draw
  // record.
  show.device->SetTexture(0, texture);
  app.UpdateParticles(0, 0, 100);
  EXPECT_TRUE(SameBits(app.particles[0], before));
  EXPECT_TRUE(show.Draws().empty());
  EXPECT_EQ(show.device->GetTexture(0), nullptr);  // the empty batch was drawn untextured

  // Bound again because the empty draw above cleared it; this time it has to survive.
  show.device->SetTexture(0, texture);
  app.UpdateParticles(kParticles - 1, 2, 100);
  app.UpdateParticles(-1, 2, 100);
  EXPECT_TRUE(SameBits(app.particles[0], before));
  EXPECT_TRUE(show.Draws().empty());
  EXPECT_EQ(show.device->GetTexture(0), texture);  // refused: not drawn
}

TEST_F(BatchTest, TenThousandStreaksGoOutInOneDraw) {
  app.SpawnParticles(0, 20000, 0, 1000, 0, 1000, 1000, 0, 1.5f, 0.02f);
  // Saved before the update to show that particles 10,000 to 19,999, just past the updated range,
  // stay as they were.
  std::vector<Particle> untouched(app.particles.begin() + 10000, app.particles.begin() + 20000);
  // At 0.02 to 0.03 fall speed this step moves a particle down by about 22 to 33 units, far from
  // the floor 1000 below. The 10,000 streaks take 30,000 of the 800,000 places, so none is
  // dropped.
  app.UpdateParticles(0, 10000, 110950);
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 10000u);
  EXPECT_EQ(app.batchVertexCount, 0);
  EXPECT_EQ(std::memcmp(untouched.data(), &app.particles[10000], untouched.size() * sizeof(Particle)), 0);
}

}  // namespace
