// Scene 8: camera flight through the fogged town with a travelling light, rain streaks, lightning and
// the title with its echoes.
#include "show/scene8.h"

#include <algorithm>
#include <cmath>

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/camera_light.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene8 {

namespace {
// The float value 0.0006666666595 (nearly 1/1500) of the flash's fall.
constexpr float kFlashFall = 0.00066666666f;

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

std::optional<float> TitleBrightness(int32_t t) {
  if (t < 2000) return static_cast<float>(t) * 0.0005f;
  if (t > 2000 && t < 4000) return 1.0f;
  if (t > 4000 && t < 5000) return static_cast<float>(5000 - t) * 0.001f;
  return std::nullopt;
}

}  // namespace scene8

void DrawScene8(SceneContext& ctx, int32_t start) {
  using namespace scene8;
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);

  tk.SetLighting(true);
  tk.SetShading(gpu::SHADE_PHONG);
  tk.SetAmbientLight(0xFFFFFFFFu);
  tk.ClearFrame(0.0f);
  tk.SetProjection(60);
  tk.UseLinearFiltering();

  const float level = LightLevel(t);
  tk.SetMaterialColor(level, level, level);
  tk.SetFog(FogColour(level), 300, 1200);
  tk.UseOpaque();
  // The light stands where the previous camera call left the camera (this frame's path comes next).
  SetCameraLight(tk, ctx.state.cameraPosition, t);
  ctx.state.cameraPosition = tk.PlayCameraPath(ctx.cameraPath, static_cast<float>(t + kPathOffset));

  tk.SetDoubleSided(true);
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.DrawMesh(slots::kTownMesh);

  // Rain: dim, unfogged, blended with (1 - source alpha, one); depth test and writes stay on so the town
  // hides the streaks behind it.
  tk.SetMaterialColor(0.07f, 0.07f, 0.07f);
  tk.DisableFog();
  tk.UseBlend(gpu::BLEND_INVSRCALPHA, gpu::BLEND_ONE);
  ctx.state.rain.UpdateParticles(tk, kRainFirst, kRainCount, static_cast<float>(ctx.showTimeMs));

  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.UseAdditiveBlend();
  tk.SetTextureTransform(0, static_cast<float>(t + 5500) * 0.0001f, 1);

  if (const std::optional<float> k = TitleBrightness(t)) {
    for (int i = 1; i <= 5; ++i) {
      const float fi = static_cast<float>(i);
      tk.DrawQuad({.slot = slots::kNickName, .x = 0, .y = -4.0f * fi, .z = 100.0f - 0.1f * fi, .rx = 0, .ry = 0,
                   .rz = 0, .alpha = kEchoes[static_cast<size_t>(i - 1)], .scale = 0.05f * fi + 0.025f, .r = *k,
                   .g = *k, .b = *k});
    }
  }
}
