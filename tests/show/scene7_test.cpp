// Scene 7: light strobe, layout window, fade, and the frame's passes on the null device.
#include <gtest/gtest.h>

#include "assets/show_files.h"
#include "support/show_fixture.h"
#include "show/scene7.h"

using testshow::NullShow;

namespace {

TEST(Scene7Values, LightStrobesForHalfASecondEvery8Seconds) {
  struct Row {
    int t;
    float level;
  } rows[] = {{0, 0}, {1, 1}, {498, 0}, {499, 1}, {500, 0.2f}, {7999, 0.2f},
              {8000, 0}, {8001, 1}, {8499, 1}, {8500, 0.2f}, {10850, 0.2f}};
  for (const Row& r : rows) EXPECT_EQ(scene7::LightLevel(r.t), r.level) << "t " << r.t;
}

TEST(Scene7Values, LayoutWindowAdvancesEvery1350Ms) {
  struct Row {
    int t, n;
  } rows[] = {{0, 0}, {1349, 0}, {1350, 1}, {2699, 1}, {2700, 2}, {6749, 4}, {6750, 5}, {10850, 8}};
  for (const Row& r : rows) EXPECT_EQ(scene7::LayoutWindow(r.t), r.n) << "t " << r.t;
  // At t = 0 the window starts at entry 0, kind 0; the last entry reached is 23.
  EXPECT_EQ(scene7::SegmentKind(0, 0), 0);
  EXPECT_EQ(scene7::SegmentKind(0, 15), 4);
  EXPECT_EQ(scene7::SegmentKind(10850, 15), 1);  // entry 23
  EXPECT_EQ(scene7::SegmentKind(10850, 16), 1);  // entry 24, outside the window but inside the table
  EXPECT_EQ(scene7::SegmentKind(100000, 15), -1);
}

TEST(Scene7Values, SegmentsFlowOnWhileRingsJumpBack) {
  // Across n's step the segments continue (entry e moves from position i + 1 to i, 0.02 further on),
  // while the rings, 26 apart, jump back by about one unit against the motion.
  for (int i : {0, 7, 14}) {
    EXPECT_NEAR(scene7::SegmentDepth(1350, i) - scene7::SegmentDepth(1349, i + 1), -0.02, 1e-3);
    EXPECT_NEAR(scene7::RingDepth(1350, i) - scene7::RingDepth(1349, i + 1), 0.98, 1e-3);
  }
  EXPECT_NEAR(scene7::SegmentDepth(0, 0), -216, 1e-6);
  EXPECT_NEAR(scene7::RingDepth(100, 3), 26 * 3 - 216 - 2, 1e-4);
}

TEST(Scene7Values, PictureShrinksAndTheFadeRisesToBlack) {
  EXPECT_EQ(scene7::PictureScale(10340), 1.0f);
  EXPECT_NEAR(scene7::PictureScale(10341), 1.0 - 1.0 / 255, 1e-6);
  EXPECT_NEAR(scene7::PictureScale(10594), 1.0 / 255, 1e-6);
  EXPECT_EQ(scene7::PictureScale(10595), 0.0f);
  EXPECT_EQ(scene7::PictureScale(10850), 0.0f);

  struct Row {
    int t, alpha;  // -1: no fade drawn
  } rows[] = {{0, -1}, {10340, -1}, {10341, 0}, {10342, 1}, {10343, 1}, {10849, 254}, {10850, 255}};
  for (const Row& r : rows) EXPECT_EQ(scene7::FadeAlpha(r.t).value_or(-1), r.alpha) << "t " << r.t;
}

class Scene7Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int slot : {10, 11, 18, 21}) textures[slot] = show.MakeTexture(slot);
    show.MakeMesh(slots::kTunnelMesh, 9);
    show.Draws();
  }
  std::vector<gpu::DrawRecord> FrameAt(int t) {
    show.Frame(&DrawScene7, timeline::Row(7).start, t);
    return show.Draws();
  }
  NullShow show;
  gpu::Texture* textures[32] = {};
};

TEST_F(Scene7Frame, TunnelPassesAndInsetAtTheStart) {
  const auto draws = FrameAt(0);
  // At t = 0 the window shows entries 0..15: kind 0, eight of kind 1, six of kind 2, one of kind 4.
  // Pass A: 4 structure subsets per position and 15 opaque segments = 79; pass B: 6 + 1 = 7.
  int solid = 0, wire = 0;
  for (const auto& d : draws) {
    if (!testshow::IsTestMeshDraw(d)) continue;
    EXPECT_EQ(testshow::StateOf(d, gpu::RS_SHADEMODE), gpu::SHADE_PHONG);
    EXPECT_EQ(testshow::StateOf(d, gpu::RS_CULLMODE), gpu::CULL_NONE);
    (testshow::StateOf(d, gpu::RS_FILLMODE) == gpu::FILL_WIREFRAME ? wire : solid)++;
  }
  EXPECT_EQ(solid, 86);
  EXPECT_EQ(wire, 86);
  // The strobe: material 0 at t = 0 on the main pass A.
  for (const auto& d : draws) {
    if (testshow::IsTestMeshDraw(d) && testshow::StateOf(d, gpu::RS_ALPHABLENDENABLE) == 0) {
      EXPECT_EQ(d.material.Diffuse.r, 0.0f);
    }
  }
  EXPECT_EQ(testshow::CountWithTexture(draws, textures[18]), 2);  // end walls
  EXPECT_EQ(testshow::CountWithTexture(draws, textures[10]), 2);  // grids
  EXPECT_EQ(testshow::CountWithTexture(draws, textures[11]), 1);  // scale
  EXPECT_EQ(testshow::CountWithTexture(draws, textures[21]), 1);  // centre picture
  EXPECT_EQ(testshow::CountWithFvf(draws, gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE), 0);  // no fade yet

  // Back to the full frame, solid fill and no fog at the end of the frame.
  gpu::Viewport vp;
  show.device->GetViewport(&vp);
  EXPECT_EQ(vp, (gpu::Viewport{0, 0, 800, 600, 0, 1}));
  uint32_t fill = 0, fog = 1;
  show.device->GetRenderState(gpu::RS_FILLMODE, &fill);
  show.device->GetRenderState(gpu::RS_FOGENABLE, &fog);
  EXPECT_EQ(fill, gpu::FILL_SOLID);
  EXPECT_EQ(fog, 0u);
}

TEST_F(Scene7Frame, InsetSeeThroughPartsBlendByKind) {
  const auto draws = FrameAt(3000);
  int alphaParts = 0, additiveParts = 0;
  for (const auto& d : draws) {
    if (!testshow::IsTestMeshDraw(d) || testshow::StateOf(d, gpu::RS_FILLMODE) != gpu::FILL_WIREFRAME) continue;
    if (testshow::StateOf(d, gpu::RS_ZENABLE) != gpu::ZB_TRUE) continue;  // pass A of the inset
    (testshow::StateOf(d, gpu::RS_SRCBLEND) == gpu::BLEND_SRCALPHA ? alphaParts : additiveParts)++;
  }
  // t = 3000: n = 2, entries 2..17: kind 2 at 9..14 (6), kind 4 at 15..17 (3).
  EXPECT_EQ(alphaParts, 6);
  EXPECT_EQ(additiveParts, 3);
}

TEST_F(Scene7Frame, GaugesScrollWithTheViewMatrixReadBack) {
  FrameAt(4321);
  // Re-run to catch the view the camera pose set (the first draws, the end walls, are made under it).
  const auto draws = FrameAt(4321);
  ASSERT_FALSE(draws.empty());
  const m3d::Mat4 cameraView = draws[0].view;
  m3d::Mat4 tex;
  show.device->GetTransform(gpu::TS_TEXTURE0, &tex);
  // The last gauge, the scale, scrolls by 0.1 Vy with a scale of 2.
  EXPECT_EQ(tex.m[0][0], 2.0f);
  EXPECT_EQ(tex.m[2][0], 0.0f);
  EXPECT_FLOAT_EQ(tex.m[2][1], cameraView.m[3][1] * 0.1f);
  EXPECT_NE(cameraView.m[3][1], 0.0f);
}

TEST_F(Scene7Frame, FadeIsDrawnOnlyAfter10340) {
  EXPECT_EQ(testshow::CountWithFvf(FrameAt(10340), gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE), 0);
  EXPECT_EQ(testshow::CountWithFvf(FrameAt(10341), gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE), 1);
}

}  // namespace
