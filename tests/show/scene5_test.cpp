// Scene 5: fog, brightness, the view's cut, the flash, inversion and fade windows.
#include <gtest/gtest.h>

#include "support/show_fixture.h"
#include "show/scene5.h"

namespace {

using testshow::NullShow;

// Packs a colour with alpha 0, the layout of the fog state. Channels are not masked, so each must
// stay within 0 to 255 or it would spill into its neighbour.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Over the first 5000 ms red falls by 75, green by 50 and blue by 150, then the colour holds.
// Fractions are dropped: at 2500 red is 200 - 37.5 = 162.5, hence 162. The end distance keeps its
// fraction, 2000 - 0.16 * 4999 = 1200.16.
TEST(Scene5, FogChannelsAndEnd) {
  const struct {
    int32_t t;
    uint32_t colour;
    float end;
  } cases[] = {
      {0, Rgb(200, 200, 250), 2000},
      {2500, Rgb(162, 175, 175), 1600},
      {4999, Rgb(125, 150, 100), 1200.16f},
      {5000, Rgb(125, 150, 100), 1200},
      {17000, Rgb(125, 150, 100), 1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(scene5::FogColour(c.t), c.colour);
    EXPECT_NEAR(scene5::FogEnd(c.t), c.end, 1e-3f);
  }
}

TEST(Scene5, BrightnessFallsAfter13000) {
  EXPECT_EQ(scene5::Brightness(0), 1.0f);
  EXPECT_EQ(scene5::Brightness(13000), 1.0f);
  EXPECT_NEAR(scene5::Brightness(13001), 1.0f - 1.0f / 3000, 1e-7f);
  EXPECT_NEAR(scene5::Brightness(16000), 0.0f, 1e-6f);
  // The level is not clamped: past 16000 it goes below zero, 1 - 4000 / 3000 = -1/3.
  EXPECT_NEAR(scene5::Brightness(17000), -1.0f / 3, 1e-6f);
}

// The flash has three stretches: falling from 1 before 1000, rising by 0.01 a millisecond after
// 7900, then restarting at 0.7 at 8000 and falling by 0.002 a millisecond, below zero after 8350.
// Inversion fits 255 - (t - 8000) / 8 and the fade (t - 16490) / 2, fractions dropped: 8350 gives
// 211.25, hence 211, and 16491 gives 0.5, hence 0 but still drawn.
TEST(Scene5, FlashInversionAndFadeWindows) {
  const struct {
    int32_t t;
    bool flash;
    float w;
    bool invert;
    int32_t c;
    bool fade;
    int32_t a;
  } cases[] = {
      {0, true, 1.0f, false, 0, false, 0},
      {999, true, 0.001f, false, 0, false, 0},
      {1000, false, 0, false, 0, false, 0},
      {7900, false, 0, false, 0, false, 0},
      {7901, true, 0.01f, false, 0, false, 0},
      {7999, true, 0.99f, false, 0, false, 0},
      {8000, true, 0.7f, true, 255, false, 0},
      {8350, true, 0.0f, true, 211, false, 0},
      {8499, true, -0.298f, true, 192, false, 0},
      {8500, false, 0, true, 192, false, 0},
      {9000, false, 0, true, 130, false, 0},
      {10039, false, 0, true, 0, false, 0},
      {10040, false, 0, false, 0, false, 0},
      {16490, false, 0, false, 0, false, 0},
      {16491, false, 0, false, 0, true, 0},
      {16492, false, 0, false, 0, true, 1},
      {17000, false, 0, false, 0, true, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    // Each flag starts opposite to its expected value, so a function that fails to write it is
    // caught. Levels are compared only inside their windows.
    bool flash = !c.flash, invert = !c.invert, fade = !c.fade;
    const float w = scene5::FlashLevel(c.t, &flash);
    const int32_t inv = scene5::InversionLevel(c.t, &invert);
    const int32_t a = scene5::FadeAlpha(c.t, &fade);
    EXPECT_EQ(flash, c.flash);
    if (c.flash) {
      EXPECT_NEAR(w, c.w, 1e-6f);
    }
    EXPECT_EQ(invert, c.invert);
    if (c.invert) {
      EXPECT_EQ(inv, c.c);
    }
    EXPECT_EQ(fade, c.fade);
    if (c.fade) {
      EXPECT_EQ(a, c.a);
    }
  }
}

// One millisecond apart, the two views share no continuity: ry jumps from nearly -1 to 0 and rz
// from about -4 to 3.14. The expected z and rx after the cut still use the scene's full time, not
// the time since 8000: 400 - 8000 / 70 = 285.7.
TEST(Scene5, ViewCutsAt8000) {
  const scene5::View before = scene5::ViewAt(7999);
  EXPECT_EQ(before.z, 400.0f);
  EXPECT_NEAR(before.rx, 7999.0f / 7000, 1e-6f);
  EXPECT_NEAR(before.ry, -0.999875f, 1e-6f);
  EXPECT_NEAR(before.rz, -3.9995f, 1e-5f);
  const scene5::View after = scene5::ViewAt(8000);
  EXPECT_EQ(after.y, -150.0f);
  EXPECT_NEAR(after.z, 400.0f - 8000.0f / 70, 1e-4f);
  EXPECT_NEAR(after.rx, 3.5 - 8000.0 / 7000, 1e-6f);
  EXPECT_EQ(after.ry, 0.0f);
  EXPECT_EQ(after.rz, 3.14f);
}

TEST(Scene5, FrameLayers) {
  NullShow show;
  // The town mesh gets 21 subsets, yet the draw count below allows just one of them per frame.
  show.MakeMesh(3, 21);
  show.MakeMesh(2, 2);
  const gpu::Texture* grass = show.MakeTexture(9);
  const gpu::Texture* white = show.MakeTexture(18);
  // Fog colour (alpha 0, red, green, blue) and model brightness as the scene's formulas give them.
  const struct {
    int32_t t;
    bool flash, invert, fade;
    uint32_t fog;
    float brightness;
  } cases[] = {{500, true, false, false, 0x00C0C3EBu, 1.0f},  // 200 - 7.5, 200 - 5, 250 - 15, dropping fractions
               {5000, false, false, false, 0x007D9664u, 1.0f},
               {8000, true, true, false, 0x007D9664u, 1.0f},
               {10039, false, true, false, 0x007D9664u, 1.0f},
               {17000, false, false, true, 0x007D9664u, 1.0f - 4000.0f / 3000.0f}};
  // The town and the two models are all test mesh draws; only the world matrix tells them apart,
  // since the models are moved and the town is not.
  const auto isIdentity = [](const gpu::DrawRecord& r) { return r.world == m3d::Identity(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    show.Frame(&DrawScene5, 70900, c.t);
    const auto d = show.Draws();
    // Town subset, grass, two models with two propeller copies each, then the overlays.
    ASSERT_EQ(d.size(), 1u + 1 + 2 * 3 + (c.flash ? 1 : 0) + (c.invert ? 1 : 0) + (c.fade ? 1 : 0));
    // The town section: the one mesh draw left where the model file puts it.
    const auto town = testshow::Find(d, [&](const auto& r) { return testshow::IsTestMeshDraw(r) && isIdentity(r); });
    ASSERT_EQ(town.size(), 1u);
    EXPECT_EQ(testshow::StateOf(d[town[0]], gpu::RS_FOGENABLE), 1u);
    EXPECT_EQ(testshow::StateOf(d[town[0]], gpu::RS_FOGCOLOR), c.fog);
    EXPECT_NEAR(d[town[0]].material.Diffuse.r, c.brightness, 1e-6f);
    const auto floor = testshow::Find(d, [&](const auto& r) { return r.texture == grass; });
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_NEAR(d[floor[0]].material.Diffuse.r, 1.0f, 1e-7f);  // the grass keeps its own material
    // Each model: its body opaque, its propeller's two copies blended over it.
    const auto models = testshow::Find(d, [&](const auto& r) { return testshow::IsTestMeshDraw(r) && !isIdentity(r); });
    ASSERT_EQ(models.size(), 6u);
    // Draws come in threes, a body followed by its two propeller copies, so the stride of 3 lands
    // on each body.
    for (size_t m = 0; m < models.size(); m += 3) {
      EXPECT_EQ(testshow::StateOf(d[models[m]], gpu::RS_ALPHABLENDENABLE), 0u);
      for (size_t copy : {m + 1, m + 2}) {
        EXPECT_EQ(testshow::StateOf(d[models[copy]], gpu::RS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(testshow::StateOf(d[models[copy]], gpu::RS_SRCBLEND), gpu::BLEND_SRCALPHA);
      }
    }
    // The overlays, each over everything else, in this order.
    const auto flash = testshow::Find(d, [&](const auto& r) {
      return r.texture == white && testshow::StateOf(r, gpu::RS_SRCBLEND) == gpu::BLEND_ONE;
    });
    // Inversion and fade are both plain screen rects, so the source blend is what separates them.
    // INVDESTCOLOR scales the rect's colour by one minus the colour already on the target.
    const auto invert = testshow::Find(d, [](const auto& r) {
      return testshow::IsScreenRect(r) && testshow::StateOf(r, gpu::RS_SRCBLEND) == gpu::BLEND_INVDESTCOLOR;
    });
    const auto fade = testshow::Find(d, [](const auto& r) {
      return testshow::IsScreenRect(r) && testshow::StateOf(r, gpu::RS_SRCBLEND) == gpu::BLEND_SRCALPHA;
    });
    EXPECT_EQ(flash.size(), c.flash ? 1u : 0u);
    EXPECT_EQ(invert.size(), c.invert ? 1u : 0u);
    EXPECT_EQ(fade.size(), c.fade ? 1u : 0u);
    // Town, grass and six model draws take indices 0 to 7. The index advances only for overlays
    // that are present: at 8000 the flash is 8 and the inversion 9, while at 17000 the fade itself
    // is 8.
    size_t next = 8;
    for (const auto* overlay : {&flash, &invert, &fade}) {
      if (overlay->empty()) continue;
      EXPECT_EQ((*overlay)[0], next);
      ++next;
    }
    // The town was drawn with fog on; the device must be left with it off.
    EXPECT_EQ(show.State(gpu::RS_FOGENABLE), 0u);
  }
}

TEST(Scene5, PropellerHubsStayFixed) {
  NullShow show;
  show.MakeMesh(3, 21);
  show.MakeMesh(2, 2);
  for (int32_t t : {0, 1234, 9000}) {
    SCOPED_TRACE(t);
    show.Frame(&DrawScene5, 70900, t);
    const auto d = show.Draws();
    // The model point (0, -17, 0) of each propeller copy stays at its hub (up to 3.14 against pi).
    const m3d::Vec3 hubs[4] = {{-50, -117, -50}, {-50, -117, -50}, {50, 83, 100}, {50, 83, 100}};
    // Indices 2 and 5 are the bodies, after the town at 0 and the grass at 1. Overlays come after
    // these, so the flash at t = 0 and the inversion at 9000 do not shift them.
    const size_t copies[4] = {3, 4, 6, 7};
    for (int n = 0; n < 4; ++n) {
      // A propeller must spin about this point, so no angle may move it. An angle of 3.14 in place
      // of pi is off by 0.0016 radians, which at 17 units shifts the point by about 0.027, inside
      // the 0.05 allowed.
      const m3d::Vec3 p = m3d::TransformCoord({0, -17, 0}, d[copies[n]].world);
      EXPECT_NEAR(p.x, hubs[n].x, 0.05f);
      EXPECT_NEAR(p.y, hubs[n].y, 0.05f);
      EXPECT_NEAR(p.z, hubs[n].z, 0.05f);
    }
  }
}

}  // namespace
