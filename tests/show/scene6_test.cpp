// Scene 6: its values at the band edges, and what one frame draws on the null device.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/show_files.h"
#include "support/show_fixture.h"
#include "show/scene6.h"

using testshow::NullShow;

namespace {

TEST(Scene6Values, ModelDepthBands) {
  const double k = 0.017453292;
  struct Row {
    int t;
    double zc, tolerance;
  } rows[] = {
      {0, 15000, 0},     {3999, 15000, 0},  // beyond the far plane
      {4000, 3250, 1e-3},                   // jumps in
      {4450, 1750, 0.01},                   // cos^2(45 deg) = 1/2
      {4899, 250.0091, 1e-3},               // cos^2(89.9 deg) is tiny
      {4900, 250, 0},    {13999, 250, 0},   {14000, 250, 0},
      {14200, 250 - 3000 * std::pow(std::sin(20 * k), 2), 0.01},  // about -101 at the scene's end
      {14900, -2750, 0.01},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    EXPECT_NEAR(scene6::ModelDepth(r.t), r.zc, r.tolerance);
  }
}

TEST(Scene6Values, TextStripSTruncatesTowardZero) {
  // ((t div 12) - 200) rem 440, negative until t = 2400, back to 0 every 5280 ms from 7680.
  struct Row {
    int t, s;
  } rows[] = {{0, -200},  {11, -200}, {12, -199}, {2399, -1}, {2400, 0},     {2411, 0},
              {7679, 439}, {7680, 0}, {12959, 439}, {12960, 0}, {14200, 103}};
  for (const Row& r : rows) EXPECT_EQ(scene6::TextStripS(r.t), r.s) << "t " << r.t;
  EXPECT_EQ(scene6::TextStripCount(7699), 1);
  EXPECT_EQ(scene6::TextStripCount(7700), 3);
}

TEST(Scene6Values, ViewGlowAndScanBands) {
  EXPECT_EQ(scene6::ViewDepth(999), -200.0f);
  EXPECT_EQ(scene6::ViewDepth(1000), -200.0f);
  EXPECT_NEAR(scene6::ViewDepth(1500), -100.0f, 1e-4);
  EXPECT_NEAR(scene6::ViewDepth(1999), -0.2f, 1e-4);
  EXPECT_EQ(scene6::ViewDepth(2000), 0.0f);

  EXPECT_NEAR(scene6::GlowGreen(2999), 0.06f - 0.00002f, 1e-7);
  EXPECT_EQ(scene6::GlowGreen(3000), 0.06f);

  EXPECT_EQ(scene6::ScanHeight(3000), 6.0f);  // the top of the sweep
  EXPECT_NEAR(scene6::ScanHeight(5999), 6.0 - 2999.0 / 180, 1e-4);
  EXPECT_EQ(scene6::ScanHeight(6000), 6.0f);

  // 13 glows on 8 places 100 apart: n and n + 8 coincide; the row wraps every 800 ms.
  EXPECT_EQ(scene6::GlowX(0, 0), -400);
  EXPECT_EQ(scene6::GlowX(0, 8), -400);
  EXPECT_EQ(scene6::GlowX(0, 12), 0);
  EXPECT_EQ(scene6::GlowX(799, 0), 399);
  EXPECT_EQ(scene6::GlowX(800, 0), -400);

  EXPECT_NEAR(scene6::Roll(0), -0.51, 1e-6);
  EXPECT_NEAR(scene6::Roll(14200), 14050.0 / 15000 - 0.5, 1e-6);
  EXPECT_NEAR(scene6::ModelYaw(0), 3.14159265, 1e-6);
  EXPECT_NEAR(scene6::TextureScroll(1000), -0.5, 1e-6);
}

class Scene6Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int slot = 0; slot < 4; ++slot) textures[slot] = show.MakeTexture(slot);
    show.MakeMesh(slots::kCharMesh, 4);
    show.Draws();
  }
  std::vector<gpu::DrawRecord> FrameAt(int t) {
    show.Frame(&DrawScene6, timeline::Row(6).start, t);
    return show.Draws();
  }
  NullShow show;
  gpu::Texture* textures[4] = {};
};

TEST_F(Scene6Frame, LayersAppearAtTheirBandEdges) {
  struct Row {
    int t;
    int scan, text;
  } rows[] = {{1999, 0, 1}, {2999, 0, 1}, {3000, 1, 1}, {7699, 1, 1}, {7700, 1, 3}, {14200, 1, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    m3d::CrtRandom before = m3d::SharedRandom();
    const auto draws = FrameAt(r.t);
    EXPECT_EQ(testshow::DrawsSince(before), 2);  // the noise picture's two values
    EXPECT_EQ(testshow::CountWithTexture(draws, textures[0]), 13);  // the glow row
    EXPECT_EQ(testshow::CountWithTexture(draws, textures[1]), 1);   // noise
    EXPECT_EQ(testshow::CountWithTexture(draws, textures[2]), r.scan);
    EXPECT_EQ(testshow::CountWithTexture(draws, textures[3]), r.text);
    // Both copies of the model, every subset.
    EXPECT_EQ(testshow::CountTestMeshDraws(draws), 8);
  }
}

TEST_F(Scene6Frame, TheModelCopiesAreOpaqueAndTheOverlaysAdditive) {
  const auto draws = FrameAt(5000);
  for (const auto& d : draws) {
    if (testshow::IsTestMeshDraw(d)) {  // the model
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_ALPHABLENDENABLE), 0u);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_ZENABLE), gpu::ZB_TRUE);
    } else {
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_ALPHABLENDENABLE), 1u);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_SRCBLEND), gpu::BLEND_ONE);
      EXPECT_EQ(testshow::StateOf(d, gpu::RS_DESTBLEND), gpu::BLEND_ONE);
    }
  }
  // The scroll is switched off again after every subset.
  uint32_t flags = 99;
  show.device->GetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, &flags);
  EXPECT_EQ(flags, gpu::TTFF_DISABLE);
  m3d::Mat4 scroll;
  show.device->GetTransform(gpu::TS_TEXTURE0, &scroll);
  EXPECT_NEAR(scroll.m[2][1], -0.0005 * 5000, 1e-5);
  EXPECT_EQ(scroll.m[0][0], 1.0f);
}

}  // namespace
