// Scene 3: the flash windows and the model's placement.
#include <gtest/gtest.h>

#include "support/show_fixture.h"
#include "show/scene3.h"

namespace {

using testshow::NullShow;

TEST(Scene3, FlashWindows) {
  const struct {
    int32_t t;
    bool drawn;
    float d;
  } cases[] = {
      {0, true, 0.1f},      {1999, true, 0.00005f}, {2000, false, 0},  {4499, false, 0},
      {4500, true, 0.04f},  {5499, true, 0.00004f}, {5500, false, 0},  {6999, false, 0},
      {7000, true, 0.0f},   {7999, true, 0.0999f},  {8000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    bool drawn = !c.drawn;
    const float d = scene3::FlashLevel(c.t, &drawn);
    EXPECT_EQ(drawn, c.drawn);
    if (c.drawn) {
      EXPECT_NEAR(d, c.d, 1e-7f);
    }
  }
}

TEST(Scene3, FrameLayers) {
  NullShow show;
  show.MakeMesh(4, 2);
  const gpu::Texture* title = show.MakeTexture(12);
  const gpu::Texture* white = show.MakeTexture(18);
  const struct {
    int32_t t;
    bool flash;
    float level;  // the flash's grey
  } cases[] = {{0, true, 0.1f}, {2000, false, 0}, {4500, true, 0.04f}, {7999, true, 0.0999f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    show.Frame(&DrawScene3, 23000, c.t);
    const auto d = show.Draws();
    // Fade quad, title, two model subsets, the flash.
    ASSERT_EQ(d.size(), c.flash ? 5u : 4u);
    const auto titles = testshow::Find(d, [&](const auto& r) { return r.texture == title; });
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NEAR(d[titles[0]].material.Diffuse.r, 0.1f, 1e-7f);
    EXPECT_EQ(testshow::StateOf(d[titles[0]], gpu::RS_SRCBLEND), gpu::BLEND_ONE);
    // The model, after the title, keeps the dim grey the title quad restored.
    const auto model = testshow::Find(d, testshow::IsTestMeshDraw);
    ASSERT_EQ(model.size(), 2u);
    EXPECT_GT(model[0], titles[0]);
    for (size_t i : model) {
      EXPECT_NEAR(d[i].material.Diffuse.g, 0.03f, 1e-7f);
      EXPECT_NEAR(testshow::Origin(d[i]).x, 50.0f, 1e-4f);
      EXPECT_NEAR(testshow::Origin(d[i]).y, -30.0f, 1e-4f);
      EXPECT_NEAR(testshow::Origin(d[i]).z, 100.0f, 1e-4f);
    }
    // The flash: the white picture added over everything (the fade quad is white too, but multiplies).
    const auto flash = testshow::Find(d, [&](const auto& r) {
      return r.texture == white && testshow::StateOf(r, gpu::RS_DESTBLEND) == gpu::BLEND_ONE;
    });
    ASSERT_EQ(flash.size(), c.flash ? 1u : 0u);
    if (c.flash) {
      EXPECT_EQ(flash[0], d.size() - 1);
      EXPECT_NEAR(d[flash[0]].material.Emissive.r, c.level, 1e-6f);
    }
  }
  // At t = 0 the model is unrotated.
  show.Frame(&DrawScene3, 23000, 0);
  const auto d = show.Draws();
  const auto model = testshow::Find(d, testshow::IsTestMeshDraw);
  ASSERT_FALSE(model.empty());
  EXPECT_TRUE(d[model[0]].world == m3d::Translation(50, -30, 100));
}

}  // namespace
