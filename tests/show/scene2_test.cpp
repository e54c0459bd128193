// Scene 2: the clock, the view, the picture and wash windows, and the ring trail's histories.
#include <gtest/gtest.h>

#include <cmath>

#include "support/show_fixture.h"
#include "show/scene2.h"

namespace {

using testshow::NullShow;

// The scene functions take the shifted time u = t + 1500, not t itself. Depth fits u / 400 - 100
// and the clock 420 + u / 16, both in whole-number division: u = 1999 gives 4 - 100 = -96 and 420
// + 124 = 544, and u = 2000 steps to -95 and 545. The drift follows -(u - 2000) / 100 and holds at
// -30 from u = 5000. The picture needs u strictly between 2000 and 12000.
TEST(Scene2, WindowsAndViewByTime) {
  const struct {
    int32_t t;
    bool picture;
    float driftX, depth, clock;
    bool wash;
    float washLevel;
  } cases[] = {
      {0, false, 0, -97, 513, false, 0},
      {499, false, 0, -96, 544, false, 0},  // u = 1999
      {500, false, 0, -95, 545, false, 0},  // u = 2000
      {501, true, -0.01f, -95, 545, false, 0},
      {2000, true, -15, -92, 638, false, 0},
      {3500, true, -30, -88, 732, false, 0},  // u = 5000
      {10499, true, -30, -71, 1169, false, 0},
      {10500, false, -30, -70, 1170, false, 0},
      {11000, false, -30, -69, 1201, false, 0},  // u = 12500: the wash bound is exclusive
      {11001, false, -30, -69, 1201, true, 1.0f / 7000},
      {12000, false, -30, -67, 1263, true, 1000.0f / 7000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const int32_t u = scene2::ShiftedTime(c.t);
    EXPECT_EQ(scene2::PictureDrawn(u), c.picture);
    EXPECT_NEAR(scene2::ViewDriftX(u), c.driftX, 1e-4f);
    EXPECT_EQ(scene2::ViewDepth(u), c.depth);
    EXPECT_EQ(scene2::Clock(u), c.clock);
    // Starting from the opposite of the expected flag makes the check fail if WashLevel leaves it
    // unwritten.
    bool wash = !c.wash;
    const float w = scene2::WashLevel(u, &wash);
    EXPECT_EQ(wash, c.wash);
    if (c.wash) {
      EXPECT_NEAR(w, c.washLevel, 1e-7f);
    }
  }
}

TEST(Scene2, HistoryValuesAtClockZero) {
  const auto v = scene2::NewHistoryValues(0);
  EXPECT_EQ(v[scene2::kPhaseX], 90.0f);
  EXPECT_EQ(v[scene2::kPhaseY], 30.0f);
  EXPECT_EQ(v[scene2::kPhaseZ], 40.0f);
  EXPECT_EQ(v[scene2::kCentreX], 50.0f);
  EXPECT_EQ(v[scene2::kCentreY], 0.0f);
  EXPECT_NEAR(v[scene2::kCentreZ], 150.0f, 1e-5f);
  // Half a turn of each oscillation.
  const auto h = scene2::NewHistoryValues(180.0f / 1.0115859f);
  // The clock is chosen so that this phase has turned 180 degrees, which takes its peak of 90 to
  // -90.
  EXPECT_NEAR(h[scene2::kPhaseX], -90.0f, 1e-3f);
  const auto z = scene2::NewHistoryValues(static_cast<float>(180.0 / 0.742456));
  EXPECT_NEAR(z[scene2::kPhaseZ], -40.0f, 1e-4f);
}

// Each ring outward reads its histories 10 entries further back, so it repeats what the inner one
// did earlier. Radius grows by 5 a ring and opacity drops by 0.1; scale is 0.02 times opacity, as
// in 0.02 * 0.9 = 0.018.
TEST(Scene2, RingsGrowAndFadeOutward) {
  const scene2::Ring inner = scene2::RingAt(0);
  const scene2::Ring outer = scene2::RingAt(8);
  EXPECT_EQ(inner.entry, 10);
  EXPECT_EQ(inner.radius, 5.0f);
  EXPECT_NEAR(inner.opacity, 0.9f, 1e-6f);
  EXPECT_NEAR(inner.scale, 0.018f, 1e-7f);
  EXPECT_EQ(outer.entry, 90);
  EXPECT_EQ(outer.radius, 45.0f);
  EXPECT_NEAR(outer.opacity, 0.1f, 1e-6f);
  EXPECT_NEAR(outer.scale, 0.002f, 1e-7f);
}

TEST(Scene2, TrailShiftsOneFrameAndLeavesTheTopEntries) {
  NullShow show;
  RingTrail& trail = show.state.ringTrail;
  // With every entry holding its own index, a value found after the call names the slot it came
  // from.
  for (auto& h : trail.ringHistory)
    for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(i);
  DrawRingTrail(show.toolkit, trail, 0);
  const auto fresh = scene2::NewHistoryValues(0);
  for (size_t h = 0; h < 6; ++h) {
    SCOPED_TRACE(h);
    EXPECT_EQ(trail.ringHistory[h][0], fresh[h]);
    EXPECT_EQ(trail.ringHistory[h][1], 0.0f);
    // Entry 201 is the last one shifted; from 202 up the old values stay. Finding 200 here also
    // shows that the shift does not overwrite an entry before copying it, which would smear entry
    // 0 upward.
    EXPECT_EQ(trail.ringHistory[h][201], 200.0f);
    EXPECT_EQ(trail.ringHistory[h][202], 202.0f);
    EXPECT_EQ(trail.ringHistory[h][299], 299.0f);
  }
  // Nine rings of ten steps, 36 degrees apart, with four mirrored copies each: 9 * 10 * 4 = 360.
  EXPECT_EQ(show.Draws().size(), 360u);
}

TEST(Scene2, RingsStartInOneTiltedPlaneMirroredFourWays) {
  NullShow show;
  // A single call writes only entry 0 and moves zeros up behind it, so the entries the rings read,
  // 10 to 90, are still zero and the clock of 513 has no effect on their places.
  DrawRingTrail(show.toolkit, show.state.ringTrail, 513);
  const auto d = show.Draws();
  ASSERT_EQ(d.size(), 360u);
  // The first ring reads entry 10, still zero: theta = 0 gives (5, 0, 5 cos 60 + 200).
  const float z = 5.0f * std::cos(60.0f * 0.017453292f) + 200.0f;
  const float want[4][2] = {{5, 0}, {-5, 0}, {-5, 0}, {5, 0}};
  for (int q = 0; q < 4; ++q) {
    EXPECT_NEAR(testshow::Origin(d[static_cast<size_t>(q)]).x, want[q][0], 1e-5f);
    EXPECT_NEAR(testshow::Origin(d[static_cast<size_t>(q)]).y, want[q][1], 1e-5f);
    EXPECT_NEAR(testshow::Origin(d[static_cast<size_t>(q)]).z, z, 1e-4f);
    EXPECT_NEAR(d[static_cast<size_t>(q)].material.Diffuse.a, 0.9f, 1e-6f);
    EXPECT_NEAR(testshow::ScaleX(d[static_cast<size_t>(q)]), 0.018f, 1e-7f);
  }
  // theta = 36 of the same ring, mirrored into the quadrant (-x, -y): the third copy of its second step.
  const float k = 0.017453292f;
  // Depth is needed to single out the quad, because mirroring makes other steps share its x and y.
  // The step at theta = 216 reaches the same (-4.045, -2.939) unmirrored, but at z = 5 cos 276 +
  // 200 = 200.52 instead of 199.48.
  const auto mirrored = testshow::Find(d, [&](const auto& r) {
    const m3d::Vec3 o = testshow::Origin(r);
    return std::fabs(o.x + 5.0f * std::cos(36 * k)) < 1e-5f && std::fabs(o.y + 5.0f * std::sin(36 * k)) < 1e-5f &&
           std::fabs(o.z - (5.0f * std::cos(96 * k) + 200.0f)) < 1e-4f;
  });
  EXPECT_EQ(mirrored, std::vector<size_t>{6});
  // The last quad belongs to the outermost ring.
  EXPECT_NEAR(d.back().material.Diffuse.a, 0.1f, 1e-6f);
}

TEST(Scene2, FrameLayers) {
  NullShow show;
  const gpu::Texture* picture = show.MakeTexture(5);
  const gpu::Texture* white = show.MakeTexture(18);
  const struct {
    int32_t t;
    bool picture, wash;
  } cases[] = {{500, false, false}, {501, true, false}, {11000, false, false}, {12000, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    // The trail moves on with each case, so the checks below rely on the number of ring quads and
    // their view, not on where the rings stand.
    show.Frame(&DrawScene2, 11000, c.t);
    const auto d = show.Draws();
    ASSERT_EQ(d.size(), 1u + (c.picture ? 1 : 0) + 360 + (c.wash ? 1 : 0));
    // The picture, when drawn, right after the fade quad.
    const auto pictures = testshow::Find(d, [&](const auto& r) { return r.texture == picture; });
    EXPECT_EQ(pictures, c.picture ? std::vector<size_t>{1} : std::vector<size_t>{});
    EXPECT_EQ(d.back().texture == white && testshow::Origin(d.back()).z == 10.0f, c.wash);
    // The rings are drawn under the drifting, rolling view.
    const auto& ring = d[c.picture ? 2 : 1];
    const float u = static_cast<float>(c.t + 1500);
    // The roll is in radians and grows with u, while drift and depth come from the scene's own
    // functions. At t = 501, u is 2001: a roll of 0.25 and an offset of (-0.01, 0, -95).
    m3d::Mat4 expected = m3d::Multiply(m3d::RotationZ(0.000125f * u),
                                       m3d::Translation(scene2::ViewDriftX(c.t + 1500), 0, scene2::ViewDepth(c.t + 1500)));
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(ring.view.m[r][col], expected.m[r][col], 1e-5f);
  }
}

}  // namespace
