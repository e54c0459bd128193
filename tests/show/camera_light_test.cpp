// The light Scenes 8 and 10 carry with the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "show/camera_light.h"
#include "support/show_fixture.h"

namespace {

// The expected values follow 0.0065 + 0.0005 x sin(0.025 t). At t = 20 the sine's argument is 0.5;
// at t = -40 it is -1, so the swing goes below the base.
TEST(CameraLight, AttenuationSwingsAroundItsBase) {
  const struct {
    int32_t t;
    double attenuation;
  } rows[] = {
      {0, 0.0065},                                      // the float 0.006500000134
      {20, 0.0065 + 0.0005 * std::sin(0.5)},            // sin(0.025 t)
      {63, 0.0065 + 0.0005 * std::sin(1.575)},          // near the top of the swing
      {-40, 0.0065 - 0.0005 * std::sin(1.0)},
  };
  for (const auto& r : rows) EXPECT_NEAR(CameraLightAttenuation(r.t), r.attenuation, 1e-9) << r.t;
  // The sine is zero at time 0, so nothing is added and the result can be compared exactly,
  // without a tolerance.
  EXPECT_EQ(CameraLightAttenuation(0), 0.0065f);
}

TEST(CameraLight, LightOneStandsAtTheGivenPositionAndIsOn) {
  testshow::NullShow show;
  // Time 0 gives the base attenuation exactly, which the equality check on Attenuation1 below
  // relies on.
  SetCameraLight(show.toolkit, {1, -2, 3}, 0);
  gpu::Light light;
  ASSERT_EQ(show.device->GetLight(1, &light), gpu::S_OK);
  EXPECT_EQ(light.Type, 1u);  // point light
  EXPECT_EQ(light.Position.x, 1.0f);
  EXPECT_EQ(light.Position.y, -2.0f);
  EXPECT_EQ(light.Position.z, 3.0f);
  EXPECT_EQ(light.Range, 100.0f);
  EXPECT_EQ(light.Diffuse, (gpu::ColorValue{0.5f, 0.5f, 0.2f, 0.0f}));
  EXPECT_EQ(light.Attenuation1, 0.0065f);
  bool on = false;
  ASSERT_EQ(show.device->GetLightEnable(1, &on), gpu::S_OK);
  EXPECT_TRUE(on);
}

}  // namespace
