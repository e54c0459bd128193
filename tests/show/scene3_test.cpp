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
  for (int32_t t : {0, 2000, 4500, 7999}) {
    SCOPED_TRACE(t);
    show.Frame(&DrawScene3, 23000, t);
    const auto d = show.Draws();
    bool flash = false;
    const float level = scene3::FlashLevel(t, &flash);
    // Fade quad, title, two model subsets, the flash.
    ASSERT_EQ(d.size(), flash ? 5u : 4u);
    EXPECT_EQ(d[1].texture, title);
    EXPECT_NEAR(d[1].material.Diffuse.r, 0.1f, 1e-7f);
    EXPECT_EQ(testshow::StateOf(d[1], gpu::RS_SRCBLEND), gpu::BLEND_ONE);
    // The model keeps the dim grey after the title quad restored it.
    EXPECT_NEAR(d[2].material.Diffuse.g, 0.03f, 1e-7f);
    EXPECT_NEAR(testshow::Origin(d[2]).x, 50.0f, 1e-4f);
    EXPECT_NEAR(testshow::Origin(d[2]).y, -30.0f, 1e-4f);
    EXPECT_NEAR(testshow::Origin(d[2]).z, 100.0f, 1e-4f);
    if (flash) {
      EXPECT_EQ(d[4].texture, white);
      EXPECT_NEAR(d[4].material.Emissive.r, level, 1e-7f);
      EXPECT_EQ(testshow::StateOf(d[4], gpu::RS_DESTBLEND), gpu::BLEND_ONE);
    }
  }
  // At t = 0 the model is unrotated.
  show.Frame(&DrawScene3, 23000, 0);
  const auto d = show.Draws();
  EXPECT_TRUE(d[2].world == m3d::Translation(50, -30, 100));
}

}  // namespace
