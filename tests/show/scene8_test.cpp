// Scene 8: lightning light levels, the capped fog colour, the title's windows, and one frame's layers.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/show_files.h"
#include "support/show_fixture.h"
#include "show/scene8.h"

using testshow::NullShow;

namespace {

// One level is made of several parts: a base of 0.15, a strobe from 16000 that is 0 at the even
// and 1 at the odd times tested, and a flash at 17000 that falls to the base over 1500 ms. At
// 17750 that gives 1 - 750/1500 + 0.15 = 0.65. From 37000 a second factor falls to 0 over 2000 ms
// and multiplies the sum, so 38000 halves it and 39000 is dark.
TEST(Scene8Values, LightLevelAtStrobeFlashAndFadeEdges) {
  struct Row {
    int t;
    double level;
  } rows[] = {
      {0, 0.15},     {15999, 0.15},  {16000, 0},         {16001, 1},     {16499, 1},
      {16500, 0.15}, {16999, 0.15},  {17000, 1.15},      {17750, 0.65},  {18499, 0.15 + 1.0 / 1500},
      {18500, 0.15}, {36000, 0},     {36001, 1},         {36500, 0.15},  {37000, 1.15},
      {38000, (1 - 1000.0 / 1500 + 0.15) * 0.5},         {38999, 0.15 * 0.0005}, {39000, 0},
  };
  for (const Row& r : rows) EXPECT_NEAR(scene8::LightLevel(r.t), r.level, 2e-6) << "t " << r.t;
}

// The channels are the level times about 833.3, 1000 and 666.7. Each is capped on its own, so at
// 0.3 only green reaches 255 and the hue shifts.
TEST(Scene8Values, FogColourIsTruncatedAndCapped) {
  struct Row {
    float level;
    uint32_t colour;
  } rows[] = {
      {0.15f, 0x007D9664},  // 125, 150, 100
      {0.1f, 0x00536442},   // 83.3 -> 83, 100, 66.7 -> 66
      {0.3f, 0x00FAFFC8},   // 250, 300 capped at 255, 200
      {1.15f, 0x00FFFFFF},  // the flash: every channel capped
      {0.0f, 0x00000000},
  };
  for (const Row& r : rows) EXPECT_EQ(scene8::FogColour(r.level), r.colour) << "L " << r.level;
}

// The title rises as t / 2000, holds at 1, then falls as 1 - (t - 4000) / 1000. The joins at 2000
// and 4000 belong to no window, so the title drops out for that one millisecond.
TEST(Scene8Values, TitleIsDrawnOnlyInsideItsThreeWindows) {
  struct Row {
    int t;
    double k;  // -1: not drawn
  } rows[] = {{0, 0},    {1999, 0.9995}, {2000, -1},   {2001, 1},     {3999, 1},
              {4000, -1}, {4001, 0.999},  {4999, 0.001}, {5000, -1},    {20000, -1}};
  for (const Row& r : rows) {
    // An empty result means nothing is drawn, which differs from the brightness 0 at t = 0, where
    // the title is still drawn.
    const std::optional<float> k = scene8::TitleBrightness(r.t);
    if (r.k < 0) {
      EXPECT_FALSE(k.has_value()) << "t " << r.t;
    } else {
      ASSERT_TRUE(k.has_value()) << "t " << r.t;
      EXPECT_NEAR(*k, r.k, 1e-6) << "t " << r.t;
    }
  }
}

class Scene8Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    title = show.MakeTexture(slots::kNickName);
    show.MakeMesh(slots::kTownMesh, 1);
    // Fills particles 0 to 19999, twice as many as the rain draws, so the second half can show
    // whether a frame touches it.
    show.state.rain.SpawnParticles(0, 20000, 0, 1000, 0, 1000, 1000, 0, 1.5f, 0.02f);
    // Takes the records made so far and drops them, so the first frame's counts start from
    // nothing.
    show.Draws();
  }
  std::vector<gpu::DrawRecord> FrameAt(int t) {
    show.Frame(&DrawScene8, timeline::Row(8).start, t);
    return show.Draws();
  }
  // The pointer leads into the caller's vector, so that vector must outlive it. The town mesh has
  // one subset, so the first match is the whole town.
  const gpu::DrawRecord* TownDraw(const std::vector<gpu::DrawRecord>& draws) {
    for (const auto& d : draws)
      if (testshow::IsTestMeshDraw(d)) return &d;
    return nullptr;
  }
  NullShow show;
  gpu::Texture* title = nullptr;
};

// One light level drives both the material and the fog, so each row's fog must equal FogColour of
// its material value: 0.15 pairs with 0x007D9664.
TEST_F(Scene8Frame, TownIsLitAndFoggedByTheLightLevel) {
  struct Row {
    int t;
    float material;
    uint32_t fog;
  } rows[] = {{10000, 0.15f, 0x007D9664}, {17000, 1.15f, 0x00FFFFFF}, {16000, 0.0f, 0}, {39000, 0.0f, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    const auto draws = FrameAt(r.t);
    const gpu::DrawRecord* town = TownDraw(draws);
    ASSERT_NE(town, nullptr);
    EXPECT_FLOAT_EQ(town->material.Diffuse.r, r.material);
    EXPECT_EQ(testshow::StateOf(*town, gpu::RS_FOGENABLE), 1u);
    EXPECT_EQ(testshow::StateOf(*town, gpu::RS_FOGCOLOR), r.fog);
    EXPECT_EQ(testshow::StateOf(*town, gpu::RS_SHADEMODE), gpu::SHADE_PHONG);
    EXPECT_EQ(testshow::StateOf(*town, gpu::RS_ZENABLE), gpu::ZB_TRUE);
  }
}

TEST_F(Scene8Frame, RainIsOneUnfoggedDrawOfTenThousandStreaks) {
  // Copied before any frame runs, to be compared byte for byte with the same range after three
  // frames.
  std::vector<Particle> spare(show.state.rain.Particles().begin() + 10000, show.state.rain.Particles().begin() + 20000);
  for (int t : {0, 16, 33}) {
    const auto draws = FrameAt(t);
    int rainDraws = 0;
    for (const auto& d : draws) {
      // The rain is recognised by its primitive count alone.
      if (d.primitiveCount != 10000) continue;
      ++rainDraws;
      EXPECT_EQ(d.texture, nullptr);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_FOGENABLE), 0u);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_SRCBLEND), gpu::BLEND_INVSRCALPHA);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_DESTBLEND), gpu::BLEND_ONE);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_ZENABLE), gpu::ZB_TRUE);
      EXPECT_FLOAT_EQ(d.material.Diffuse.r, 0.07f);
    }
    EXPECT_EQ(rainDraws, 1);
  }
  // Only the first 10,000 particles take part.
  EXPECT_EQ(std::memcmp(spare.data(), &show.state.rain.Particles()[10000], spare.size() * sizeof(Particle)), 0);
}

TEST_F(Scene8Frame, TheLightStandsWhereTheLastCameraCallLeftTheCamera) {
  // Set by hand before the frame. Three different values with mixed signs reveal a swapped or
  // negated axis.
  show.state.cameraPosition = {12, -34, 56};
  FrameAt(5);
  gpu::Light light;
  show.device->GetLight(1, &light);
  bool on = false;
  show.device->GetLightEnable(1, &on);
  EXPECT_TRUE(on);
  EXPECT_EQ(light.Position.x, 12.0f);
  EXPECT_EQ(light.Position.y, -34.0f);
  EXPECT_EQ(light.Position.z, 56.0f);
  EXPECT_EQ(light.Range, 100.0f);
}

TEST_F(Scene8Frame, TitleAndEchoes) {
  EXPECT_EQ(testshow::CountWithTexture(FrameAt(1000), title), 5);
  EXPECT_EQ(testshow::CountWithTexture(FrameAt(2000), title), 0);
  EXPECT_EQ(testshow::CountWithTexture(FrameAt(4000), title), 0);
  const auto draws = FrameAt(3000);
  std::vector<const gpu::DrawRecord*> copies;
  for (const auto& d : draws)
    if (d.texture == title) copies.push_back(&d);
  // Stops the test here on a wrong count, since the loop below indexes five entries.
  ASSERT_EQ(copies.size(), 5u);
  // Copy i (1..5): 4 i lower, 0.1 i nearer, scale 0.05 i + 0.025 (the quad is 500 wide).
  for (int i = 1; i <= 5; ++i) {
    // Row 3 of the matrix holds the translation. Copy 1 is 37.5 wide at y = -4 and copy 5 is 137.5
    // wide at y = -20, so this also fixes the draw order from small to large.
    const m3d::Mat4& w = copies[static_cast<size_t>(i - 1)]->world;
    EXPECT_NEAR(w.m[3][1], -4.0 * i, 1e-5);
    EXPECT_NEAR(w.m[3][2], 100 - 0.1 * i, 1e-4);
    EXPECT_NEAR(w.m[0][0], 0.05 * i + 0.025, 1e-6);
  }
}

}  // namespace
