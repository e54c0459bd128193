// Scene 6: the mirrored model with scrolling textures, the green glow row, the scan band, the
// scrolling text column and the jittering noise picture.
#include "show/scene6.h"

#include <cmath>

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/noise_jitter.h"
#include "show/show_math.h"

namespace scene6 {

namespace {
constexpr float k = show::kRadiansPerDegree;
// The float value of 1/15000 and of 1/180.
constexpr float kRollRate = 0.000066666667f;
constexpr float kScanRate = 0.0055555557f;
// Just below pi: the reflected copy stands upside down.
constexpr float kUpsideDown = 3.1415925f;
}  // namespace

float Roll(int32_t t) {
  const float r = static_cast<float>(t - 150) * kRollRate;
  return static_cast<float>(static_cast<double>(r) - 0.5);
}

float ViewDepth(int32_t t) {
  if (t < 1000) return -200.0f;
  if (t < 2000) return 0.2f * static_cast<float>(t - 1000) - 200.0f;
  return 0.0f;
}

float ModelDepth(int32_t t) {
  if (t < 4000) return 15000.0f;
  if (t < 4900) {
    const double c = std::cos(static_cast<double>(static_cast<float>(t - 4000) * 0.1f * k));
    return static_cast<float>(3000.0 * c * c + 250.0);
  }
  if (t < 14000) return 250.0f;
  const double s = std::sin(static_cast<double>(static_cast<float>(t - 14000) * 0.1f * k));
  return static_cast<float>(250.0 - 3000.0 * s * s);
}

float ModelYaw(int32_t t) { return (180.0f - 0.0125f * static_cast<float>(t)) * k; }

float TextureScroll(int32_t t) { return 0.05f * static_cast<float>(t) * -0.01f; }

float GlowGreen(int32_t t) { return t < 3000 ? 0.00002f * static_cast<float>(t) : 0.06f; }

int32_t GlowX(int32_t t, int n) { return ((t + 100 * n) % 800) - 400; }

float ScanHeight(int32_t t) { return 6.0f - static_cast<float>(t % 3000) * kScanRate; }

int32_t TextStripS(int32_t t) { return ((t / 12) - 200) % 440; }

int TextStripCount(int32_t t) { return t >= 7700 ? 3 : 1; }

}  // namespace scene6

namespace {

// Draws every subset of the model under the current world matrix, each with the v scroll on the stage-0
// texture transform ((u, v) becomes (u, v + scroll)) except the unscrolled subset.
void DrawScrolledModel(Toolkit& tk, float scroll) {
  const uint32_t subsets = tk.SubsetCount(slots::kCharMesh);
  for (uint32_t i = 0; i < subsets; ++i) {
    tk.SetTextureTransform(0, scroll, 1);
    if (i == scene6::kUnscrolledSubset) tk.DisableTextureTransform();
    tk.DrawMeshSubset(slots::kCharMesh, i);
    tk.DisableTextureTransform();
  }
}

}  // namespace

void DrawScene6(SceneContext& ctx, int32_t start) {
  using namespace scene6;
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);
  const float roll = Roll(t);
  const float zc = ModelDepth(t);
  const float yaw = ModelYaw(t);
  const float scroll = TextureScroll(t);
  const float sinRoll = static_cast<float>(std::sin(static_cast<double>(roll)));
  const float cosRoll = static_cast<float>(std::cos(static_cast<double>(roll)));

  tk.UseLinearFiltering();
  // The first two seconds draw over Scene 5's fade without clearing it.
  if (t >= 2000) tk.ClearFrame(0.0f);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = ViewDepth(t), .rx = 0, .ry = 0, .rz = roll});
  tk.SetMaterialColor(1, 1, 1);
  tk.UseOpaque();

  // Reflected copy, upside down below the upright one.
  tk.SetWorldMatrix({.x = 15, .y = -103, .z = zc, .rx = 0, .ry = yaw, .rz = kUpsideDown});
  DrawScrolledModel(tk, scroll);

  // Green glow row: 13 glows on 8 places 100 apart, wrapping every 800 ms.
  tk.UseAdditiveBlend();
  const float green = GlowGreen(t);
  const float spin = 0.05f * static_cast<float>(t) * show::kRadiansPerDegree;
  for (int n = 0; n <= 12; ++n) {
    tk.DrawQuad({.slot = slots::kFlake, .x = static_cast<float>(GlowX(t, n)), .y = 100, .z = 400, .rx = 0.6f, .ry = 0,
                 .rz = spin, .alpha = 1, .scale = 2, .r = 0, .g = green, .b = 0});
  }

  tk.UseOpaque();
  tk.SetWorldMatrix({.x = 15, .y = 20, .z = zc, .rx = 0, .ry = yaw, .rz = 0});
  DrawScrolledModel(tk, scroll);

  tk.UseAdditiveBlend();
  // Screen-fixed layers: placed at w (sin roll, cos roll) and turned by -roll, they stand upright on the
  // screen's vertical centre line whatever the view's roll.
  if (t >= 3000) {
    const float r = ScanHeight(t);
    tk.DrawQuad({.slot = slots::kScan, .x = r * sinRoll, .y = r * cosRoll, .z = 10, .rx = 0, .ry = 0, .rz = -roll,
                 .alpha = 1, .scale = 0.04f, .r = 0.1f, .g = 0.2f, .b = 0.1f});
  }
  const float s = static_cast<float>(TextStripS(t));
  const float strips[3] = {11.0f - 0.025f * s, -0.025f * s, 22.0f - 0.025f * s};
  for (int q = 0; q < TextStripCount(t); ++q) {
    const float w = strips[q];
    tk.DrawQuad({.slot = slots::kTextColumn, .x = w * sinRoll, .y = w * cosRoll, .z = 10, .rx = 0, .ry = 0, .rz = -roll,
                 .alpha = 1, .scale = 0.022f, .r = 0.1f, .g = 0.2f, .b = 0.1f});
  }

  tk.UseAdditiveBlend();
  const NoiseJitter jitter = DrawNoiseJitter();
  tk.DrawQuad({.slot = slots::kNoise, .x = jitter.x, .y = jitter.y, .z = 10, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
               .scale = 0.04f, .r = 0, .g = 0.05f, .b = 0});
}
