// Scene 4: traffic lanes, the picture's size, the wheel, and the explosion's start.
#include <gtest/gtest.h>

#include <cmath>

#include "support/show_fixture.h"
#include "show/scene4.h"

namespace {

using testshow::NullShow;

TEST(Scene4, LanesAtTheStart) {
  const float c = scene4::TrafficClock(0);
  const float lane1[6] = {-767, -717, -667, -617, -567, -517};
  const float lane2[6] = {-467, -417, -367, -317, -267, -217};
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(scene4::Lane1X(static_cast<float>(50 * n), c), lane1[n]) << n;
    EXPECT_EQ(scene4::Lane2X(static_cast<float>(50 * n), c), lane2[n]) << n;
  }
}

TEST(Scene4, LanePositionsTruncateTowardZero) {
  const struct {
    float o, c;
    float lane1, lane2;
  } cases[] = {
      {50, 10.5f, -707, -428},     // trunc(-39.5) = -39 (flooring would give -40)
      {250, 249.99f, -568, -467},  // trunc(-0.01) = 0
      {0, 299.99f, -468, -766},    // the end of the cycle
      {0, 300.0f, -767, -467},     // and the jump back
      {250, 250.0f, -567, -467},
      {200, 398.0f, -469, -665},   // 598 rem 300 = 298; 198 rem 300 = 198
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.o << " " << c.c);
    EXPECT_EQ(scene4::Lane1X(c.o, c.c), c.lane1);
    EXPECT_EQ(scene4::Lane2X(c.o, c.c), c.lane2);
  }
  EXPECT_EQ(scene4::TrafficClock(12500), 250.0f);
}

TEST(Scene4, PictureSizeBands) {
  const struct {
    int32_t t;
    float v;
  } cases[] = {{0, 1}, {19000, 1}, {19500, 0.5f}, {19999, 0.001f}, {20000, 0}, {38900, 0}, {38901, 0.002f},
               {39900, 2}};
  for (const auto& c : cases) EXPECT_NEAR(scene4::PictureSize(c.t), c.v, 1e-6f) << c.t;
}

TEST(Scene4, WheelPlaces) {
  EXPECT_FALSE(scene4::WheelDrawn(22000));
  EXPECT_TRUE(scene4::WheelDrawn(22001));
  const scene4::WheelAngles still = scene4::WheelAnglesAt(12500);
  EXPECT_EQ(still.turn, 0.0f);
  EXPECT_EQ(still.wobble, 0.0f);
  const scene4::WheelAngles second = scene4::WheelAnglesAt(13500);
  EXPECT_NEAR(second.turn, 20.0f, 1e-4f);    // 20 degrees per second
  EXPECT_NEAR(second.wobble, 100.0f, 1e-4f);  // 100 degrees per second

  const scene4::TextPlacement p0 = scene4::WheelText(0, still);
  EXPECT_NEAR(p0.x, 2.0f, 1e-6f);
  EXPECT_NEAR(p0.y, 20.0f, 1e-6f);
  EXPECT_NEAR(p0.z, 0.0f, 1e-6f);
  EXPECT_EQ(p0.rx, 0.0f);
  EXPECT_NEAR(p0.ry, 0.75f, 1e-6f);
  EXPECT_NEAR(p0.rz, 0.75f, 1e-6f);
  // Place 9 stands a quarter turn on, 10 degrees per place.
  const scene4::TextPlacement p9 = scene4::WheelText(9, still);
  EXPECT_NEAR(p9.y, 0.0f, 1e-4f);
  EXPECT_NEAR(p9.z, 20.0f, 1e-5f);
  EXPECT_NEAR(scene4::WheelBrightness(2, still), std::sin(80 * 0.017453292), 1e-6);
  EXPECT_NEAR(scene4::WheelBrightness(0, second), std::sin(-20 * 0.017453292), 1e-6);
}

TEST(Scene4, FrameLayersAndFog) {
  NullShow show;
  show.MakeMesh(8, 1);
  show.MakeMesh(9, 1);
  const gpu::Texture* picture = show.MakeTexture(19);
  show.Frame(&DrawScene4, 31000, 0);
  const auto d = show.Draws();
  // City, 12 moving cars, 3 parked cars, the picture.
  ASSERT_EQ(d.size(), 17u);
  const auto at = [&](float x, float y, float z) {
    return testshow::Find(d, [&](const auto& r) {
      const m3d::Vec3 o = testshow::Origin(r);
      return std::fabs(o.x - x) < 1e-3f && std::fabs(o.y - y) < 1e-3f && std::fabs(o.z - z) < 1e-3f;
    });
  };
  const auto city = at(-617, 280, 235);
  ASSERT_EQ(city.size(), 1u);
  EXPECT_EQ(city[0], 0u);
  // Everything but the picture is fogged and depth-tested.
  const auto pictures = testshow::Find(d, [&](const auto& r) { return r.texture == picture; });
  ASSERT_EQ(pictures, std::vector<size_t>{d.size() - 1});
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    EXPECT_EQ(testshow::StateOf(d[i], gpu::RS_FOGENABLE), 1u);
    EXPECT_EQ(testshow::StateOf(d[i], gpu::RS_FOGCOLOR), 0x00C8C8FAu);
    EXPECT_EQ(testshow::StateOf(d[i], gpu::RS_ZENABLE), 1u);
  }
  // Lane 2's last car stands at -217 and faces the other way.
  const auto lane2Last = at(-217, 88, 258);
  ASSERT_EQ(lane2Last.size(), 1u);
  EXPECT_LT(d[lane2Last[0]].world.m[0][0], -0.99f);
  // The three parked cars, the third still whole.
  EXPECT_EQ(at(-566, 89.5f, 309).size(), 1u);
  EXPECT_EQ(at(-578, 89.5f, 309).size(), 1u);
  EXPECT_EQ(at(-554, 89.5f, 309).size(), 1u);
  // The picture at full size, blended over everything without depth.
  const auto& pic = d[pictures[0]];
  EXPECT_NEAR(testshow::ScaleX(pic), 15.23f, 1e-4f);
  EXPECT_NEAR(testshow::ScaleY(pic), 10.05f, 1e-4f);
  EXPECT_NEAR(testshow::Origin(pic).y, -30.0f, 1e-4f);
  EXPECT_EQ(testshow::StateOf(pic, gpu::RS_SRCBLEND), gpu::BLEND_SRCALPHA);
  EXPECT_EQ(testshow::StateOf(pic, gpu::RS_ZENABLE), 0u);
  EXPECT_TRUE(pic.view == m3d::Identity());
  EXPECT_EQ(show.State(gpu::RS_FOGENABLE), 0u);
}

TEST(Scene4, ExplosionReplacesTheThirdCarAfter65500) {
  NullShow show;
  show.MakeMesh(9, 1);
  show.Frame(&DrawScene4, 31000, 34500);
  EXPECT_EQ(show.state.carExplosion.flameBodies[0].gravity, 0.0f);
  EXPECT_EQ(show.State(gpu::RS_CULLMODE), static_cast<uint32_t>(gpu::CULL_CCW));
  show.Draws();
  show.Frame(&DrawScene4, 31000, 34501);
  // The first explosion frame (s = 1) launches every flame and switches culling off.
  EXPECT_EQ(show.state.carExplosion.flameBodies[0].gravity, 0.1f);
  EXPECT_EQ(show.state.carExplosion.debrisBodies[0].dragX, 0.015f);
  EXPECT_EQ(show.State(gpu::RS_CULLMODE), static_cast<uint32_t>(gpu::CULL_NONE));
  const auto d = show.Draws();
  for (const auto& r : d) {
    const bool parkedThird = std::fabs(testshow::Origin(r).x + 554.0f) < 1e-3f &&
                             std::fabs(testshow::Origin(r).y - 89.5f) < 1e-3f;
    EXPECT_FALSE(parkedThird);
  }
}

}  // namespace
