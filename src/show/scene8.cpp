// Scene 8: camera flight through the fogged town with a travelling light, rain streaks, lightning and
// the title with its echoes.
#include "show/scene8.h"

#include <algorithm>
#include <cmath>

#include "app/demo_app.h"
#include "show/show_math.h"

namespace scene8 {

namespace {
// The float value 0.0006666666595 (nearly 1/1500) of the flash's fall.
constexpr float kFlashFall = 0.00066666666f;
// The float value 0.006500000134 of the light's base attenuation.
constexpr float kBaseAttenuation = 0.0065f;

uint32_t Channel(double v) { return static_cast<uint32_t>(std::clamp(show::TruncToInt(v), 0, 255)); }
}  // namespace

float LightLevel(int32_t t) {
  float level = 0.15f;
  if ((t + 4000) % 20000 < 500) level = static_cast<float>(t % 2);
  const int32_t g = (t + 3000) % 20000;
  if (g < 1500) level = 1.0f - static_cast<float>(g) * kFlashFall + 0.15f;
  if (t > 37000) level = level * (1.0f - static_cast<float>(t - 37000) * 0.0005f);
  return level;
}

uint32_t FogColour(float level) {
  const uint32_t red = Channel(static_cast<double>(level) * 833.3333333333334);
  const uint32_t green = Channel(level * 1000.0f);
  const uint32_t blue = Channel(static_cast<double>(level) * 666.6666666666667);
  return (red << 16) | (green << 8) | blue;
}

float LightAttenuation(int32_t t) {
  return static_cast<float>(std::sin(static_cast<double>(static_cast<float>(t) * 0.025f)) * 0.0005 +
                            kBaseAttenuation);
}

std::optional<float> TitleBrightness(int32_t t) {
  if (t < 2000) return static_cast<float>(t) * 0.0005f;
  if (t > 2000 && t < 4000) return 1.0f;
  if (t > 4000 && t < 5000) return static_cast<float>(5000 - t) * 0.001f;
  return std::nullopt;
}

}  // namespace scene8

void DemoApp::DrawScene8(int32_t start) {
  using namespace scene8;
  const int32_t t = show::LocalTime(showTimeMs, start);

  device.SetRenderState(gpu::RS_LIGHTING, 1);
  device.SetRenderState(gpu::RS_SHADEMODE, gpu::SHADE_PHONG);
  device.SetRenderState(gpu::RS_AMBIENT, 0xFFFFFFFFu);
  ClearFrame(0.0f);
  SetProjection(60);
  UseLinearFiltering();

  const float level = LightLevel(t);
  SetMaterialColor(level, level, level);
  SetFog(FogColour(level), 300, 1200);
  UseOpaque();
  // The light stands where the previous camera call left the camera (this frame's path comes next).
  SetLight(1, cameraPosition.x, cameraPosition.y, cameraPosition.z, 100, 0.5f, 0.5f, 0.2f, LightAttenuation(t));
  PlayCameraPath(static_cast<float>(t + kPathOffset));

  SetDoubleSided(true);
  SetWorldMatrix(0, 0, 0, 0, 0, 0);
  DrawMesh(kTownMesh);

  // Rain: dim, unfogged, blended with (1 - source alpha, one); depth test and writes stay on so the town
  // hides the streaks behind it.
  SetMaterialColor(0.07f, 0.07f, 0.07f);
  device.SetRenderState(gpu::RS_FOGENABLE, 0);
  device.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_INVSRCALPHA);
  device.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_ONE);
  UpdateParticles(kRainFirst, kRainCount, static_cast<float>(showTimeMs));

  SetViewMatrix(0, 0, 0, 0, 0, 0);
  UseAdditiveBlend();
  SetTextureTransform(0, static_cast<float>(t + 5500) * 0.0001f, 1);

  if (const std::optional<float> k = TitleBrightness(t)) {
    for (int i = 1; i <= 5; ++i) {
      const float fi = static_cast<float>(i);
      DrawQuad(kTitleSlot, 0, -4.0f * fi, 100.0f - 0.1f * fi, 0, 0, 0, kEchoes[static_cast<size_t>(i - 1)],
               0.05f * fi + 0.025f, *k, *k, *k);
    }
  }
}
