// Scene 9: a hundred cubes fly in one after the other and slide into a 10 x 10 mosaic in front of a
// slowly turning backdrop, with a noise picture, a small picture and fades at both ends.
#include "show/scene9.h"

#include <cmath>

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/noise_jitter.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene9 {

Pose CellPose(int32_t t, int m, int c) {
  const int j = m + kSide * c;
  const int v = 100 * j;
  const int32_t landing = 200 * j;
  const float y0 = static_cast<float>(500 + 100 * c);
  const float z0 = static_cast<float>(500 + 100 * m);

  Pose pose;
  pose.y = y0;
  pose.z = z0;
  if (t <= landing) {
    if (v == 0) {
      // Cell 0 lands at t = 0, where its flight formula is 0 / 0. Every other cell arrives at exactly
      // this pose (theta = 0 at landing), so the landed pose is the one its motion continues from.
      pose.phase = CellPhase::Landed;
      return pose;
    }
    const float w = static_cast<float>(t) * 0.5f - static_cast<float>(v);
    const double theta = static_cast<double>(w) * 1.57 / v * 8;
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);
    pose.x = static_cast<float>(10000 * sinTheta);
    pose.y = static_cast<float>(sinTheta * (t / 100) + cosTheta * y0);
    pose.z = static_cast<float>(cosTheta * z0);
    pose.pitch = 0.1f * w;
    pose.yaw = -0.1f * w;
    pose.roll = 0.1f * w;
    pose.phase = CellPhase::Flight;
  } else if (t <= landing + 100) {
    pose.phase = CellPhase::Landed;
  } else if (t <= landing + 300) {
    const int s = (t - landing - 100) / 2;
    pose.x = static_cast<float>(60 * std::sin(0.0314 * s) + s * std::sin(0.0157 * s));
    pose.phase = CellPhase::Sliding;
  } else {
    pose.x = 100.0f;
    pose.phase = CellPhase::Resting;
  }
  return pose;
}

std::optional<int> FadeInAlpha(int32_t t) {
  if (t < 510) return show::TruncToInt(255.0f - static_cast<float>(t) * 0.5f);
  return std::nullopt;
}

std::optional<int> FadeOutAlpha(int32_t t) {
  if (t > 20000) return show::TruncToInt(static_cast<float>(t - 20000) * 0.25f);
  return std::nullopt;
}

}  // namespace scene9

void DrawScene9(SceneContext& ctx, int32_t start) {
  using namespace scene9;
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);
  const float time = static_cast<float>(t);

  tk.UseLinearFiltering();
  tk.SetProjection(60);
  tk.ClearFrame(0.0f);
  tk.SetMaterialColor(1, 1, 1);
  tk.UseAdditiveBlend();
  tk.SetTextureTransform(0, 0, 1);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 300, .rx = 0, .ry = 0, .rz = 0});
  tk.DrawQuad({.slot = slots::kElectro, .x = 0, .y = 0, .z = 0, .rx = 1, .ry = 0, .rz = time * 0.0005f, .alpha = 0.1f,
               .scale = 1, .r = 1, .g = 1, .b = 1});

  tk.UseOpaque();
  tk.SetDoubleSided(true);
  ctx.state.cameraPosition = tk.PlayCameraPath(ctx.cameraPath, time);
  for (int m = 0; m < kSide; ++m) {
    for (int c = 0; c < kSide; ++c) {
      const Pose pose = CellPose(t, m, c);
      tk.SetWorldInversePose({.x = pose.x, .y = pose.y, .z = pose.z, .rxDeg = pose.pitch, .ryDeg = pose.yaw,
                              .rzDeg = pose.roll});
      // Each cube shows its own tenth of the texture in each direction.
      tk.SetTextureTransform(0.1f * static_cast<float>(m), 0.1f * static_cast<float>(c), 0.1f);
      tk.DrawMeshSubset(slots::kCubesMesh, 0);
    }
  }

  tk.UseAdditiveBlend();
  tk.SetTextureTransform(0, 0, 1);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 300, .rx = 0, .ry = 0, .rz = 0});
  const NoiseJitter jitter = DrawNoiseJitter();
  tk.DrawQuad({.slot = slots::kNoise, .x = jitter.x, .y = jitter.y, .z = 1, .rx = 0, .ry = 0, .rz = 0, .alpha = 0.05f,
               .scale = 1, .r = 1, .g = 1, .b = 1});

  tk.UseAlphaBlend();
  tk.SetDepthTest(false);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.DrawQuadXY({.slot = slots::kSecondHead, .x = 33, .y = -20, .z = 100, .rx = TuningTilt(ctx.state.tuning), .ry = 0,
                 .rz = 0, .alpha = 1, .scaleY = 0.1f, .scaleX = 0.1f, .r = 1, .g = 1, .b = 1});

  if (const std::optional<int> alpha = FadeInAlpha(t)) {
    tk.DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = *alpha, .r = 0, .g = 0, .b = 0});
  }
  if (const std::optional<int> alpha = FadeOutAlpha(t)) {
    tk.DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = *alpha, .r = 0, .g = 0, .b = 0});
  }
}
