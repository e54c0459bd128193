// Scene 7: flight down a fogged tunnel of mesh segments, with instrument overlays, a wireframe inset
// monitor, the centre picture and the closing fade.
#include "show/scene7.h"

#include <algorithm>
#include <cmath>

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene7 {

namespace {
// Float values of 1/1200, 1/27 and 1/255.
constexpr float kCircleRate = 0.00083333335f;
constexpr float kPerSegment = 0.037037037f;
constexpr float kShrinkRate = 0.003921569f;
constexpr int32_t kFadeStart = 10340;
}  // namespace

float CircleAngle(int32_t t) { return static_cast<float>(t) * kCircleRate; }

float Travel(int32_t t) { return static_cast<float>(t) * 0.02f; }

int32_t LayoutWindow(int32_t t) { return show::TruncToInt(Travel(t) * kPerSegment); }

int SegmentKind(int32_t t, int i) {
  const int64_t index = static_cast<int64_t>(i) + LayoutWindow(t);
  if (index < 0 || index >= static_cast<int64_t>(kLayout.size())) return -1;
  return kLayout[static_cast<size_t>(index)];
}

float RingDepth(int32_t t, int i) {
  return static_cast<float>(26 * i - 216) - Travel(t) + static_cast<float>(27 * LayoutWindow(t));
}

float SegmentDepth(int32_t t, int i) {
  return static_cast<float>(27 * i - 216) - Travel(t) + static_cast<float>(27 * LayoutWindow(t));
}

float LightLevel(int32_t t) {
  if (t % 8000 < 500) return static_cast<float>(t % 2);
  return 0.2f;
}

float PictureScale(int32_t t) {
  if (t < kFadeStart) return 1.0f;
  return std::max(0.0f, 1.0f - static_cast<float>(t - kFadeStart) * kShrinkRate);
}

std::optional<int> FadeAlpha(int32_t t) {
  if (t > kFadeStart) return (t - kFadeStart) / 2;
  return std::nullopt;
}

}  // namespace scene7

namespace {

// The ring placement uses spacing 26 and a quarter turn of 1.5707964; the segment placement spacing 27
// and 1.57. Both as the tunnel was authored.
void PlaceRing(Toolkit& tk, int32_t t, int i) {
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = scene7::RingDepth(t, i), .rx = 1.5707964f, .ry = 0, .rz = 0});
}
void PlaceSegment(Toolkit& tk, int32_t t, int i) {
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = scene7::SegmentDepth(t, i), .rx = 1.57f, .ry = 0, .rz = 0});
}

// Pass A: rings and structure of every window position, and the opaque segment of each kind 0..2.
void DrawStructure(Toolkit& tk, int32_t t) {
  for (int i = 0; i < scene7::kWindow; ++i) {
    PlaceRing(tk, t, i);
    for (uint32_t subset : scene7::kRingSubsets) tk.DrawMeshSubset(slots::kTunnelMesh, subset);
    PlaceSegment(tk, t, i);
    for (uint32_t subset : scene7::kStructureSubsets) tk.DrawMeshSubset(slots::kTunnelMesh, subset);
    const int v = scene7::SegmentKind(t, i);
    if (v >= 0 && v != 4) {
      PlaceSegment(tk, t, i);
      tk.DrawMeshSubset(slots::kTunnelMesh, static_cast<uint32_t>(v));  // the opaque segment of kind v
    }
  }
}

// Pass B: the see-through parts. In the inset (alphaForKind2) each kind-2 part is drawn alpha-blended
// between additive ones.
void DrawSeeThrough(Toolkit& tk, int32_t t, bool alphaForKind2) {
  for (int i = 0; i < scene7::kWindow; ++i) {
    const int v = scene7::SegmentKind(t, i);
    if (v == 4) {
      PlaceSegment(tk, t, i);
      tk.DrawMeshSubset(slots::kTunnelMesh, scene7::kSeeThroughOfKind4);
    } else if (v == 2) {
      if (alphaForKind2) {
        tk.UseAlphaBlend();
        tk.SetDepthTest(true);
      }
      PlaceSegment(tk, t, i);
      tk.DrawMeshSubset(slots::kTunnelMesh, scene7::kSeeThroughOfKind2);
      if (alphaForKind2) {
        tk.UseAdditiveBlend();
        tk.SetDepthTest(true);
      }
    }
  }
}

}  // namespace

void DrawScene7(SceneContext& ctx, int32_t start) {
  using namespace scene7;
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);
  const double a = CircleAngle(t);
  const float b = Travel(t);
  const float camX = static_cast<float>(7.0 * std::cos(a));
  const float camY = static_cast<float>(7.0 * std::sin(a));
  const float pitch = static_cast<float>(10.0 * std::sin(static_cast<double>(1.5f * static_cast<float>(a))));
  const float yaw = static_cast<float>(10.0 * std::sin(a));

  tk.UseLinearFiltering();
  tk.ClearFrame(0.0f);
  tk.SetFog(0xFFFF0000u, 0.5f, 100.0f);
  tk.SetProjection(60);
  const float light = LightLevel(t);
  tk.SetMaterialColor(light, light, light);
  tk.SetShading(gpu::SHADE_PHONG);
  const m3d::Mat4 view = tk.SetCameraPose({.x = camX, .y = camY, .z = 0, .rxDeg = pitch, .ryDeg = yaw, .rzDeg = b});

  // End walls, with the blending and depth states the timeline's overlay left (alpha blend, no depth
  // test); 3.14 rather than pi as authored.
  tk.DrawQuad({.slot = slots::kWhite, .x = 0, .y = 0, .z = -1000, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 10,
               .r = 1, .g = 1, .b = 1});
  tk.DrawQuad({.slot = slots::kWhite, .x = 0, .y = 0, .z = 1000, .rx = 0, .ry = 3.14f, .rz = 0, .alpha = 1, .scale = 10,
               .r = 1, .g = 1, .b = 1});

  tk.UseOpaque();
  tk.SetDoubleSided(true);
  DrawStructure(tk, t);

  tk.UseAlphaBlend();
  tk.SetMaterialColor(1, 1, 1);
  tk.SetDepthTest(true);
  DrawSeeThrough(tk, t, false);

  tk.DisableFog();
  tk.SetMaterialColor(0.1f, 0.1f, 0.1f);
  tk.UseAdditiveBlend();

  // Instrument overlays: their textures scroll with the translation row of the camera's view matrix.
  const float vx = view.m[3][0];
  const float vy = view.m[3][1];
  const float vz = view.m[3][2];
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  const float e = -yaw * show::kRadiansPerDegree;
  const float f = (90.0f - pitch) * show::kRadiansPerDegree;
  tk.SetTextureTransform(vx * -0.1f, vz * 0.01f, 2);
  tk.DrawQuad({.slot = slots::kGrid, .x = 0, .y = -0.6f, .z = 2, .rx = f, .ry = e, .rz = 0, .alpha = 1, .scale = 0.003f,
               .r = 1, .g = 1, .b = 1});
  tk.SetTextureTransform(vx * -0.1f, vz * -0.01f, 2);
  tk.DrawQuad({.slot = slots::kGrid, .x = 0, .y = 0.6f, .z = 2, .rx = f, .ry = e, .rz = 0, .alpha = 1, .scale = 0.003f,
               .r = 1, .g = 1, .b = 1});
  tk.SetTextureTransform(0, vy * 0.1f, 2);
  tk.DrawQuad({.slot = slots::kGraduation, .x = 1.1f, .y = 0, .z = 2, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
               .scale = 0.003f, .r = 1, .g = 1, .b = 1});
  tk.DisableTextureTransform();

  // Inset monitor: the same tunnel in wireframe, additive, without fog.
  tk.SetViewport(5, 400, 180, 135);
  tk.SetWireframe(true);
  tk.SetCameraPose({.x = camX, .y = camY, .z = 0, .rxDeg = pitch, .ryDeg = yaw, .rzDeg = b});
  tk.SetDoubleSided(true);
  DrawStructure(tk, t);
  tk.UseAdditiveBlend();
  tk.SetMaterialColor(0.1f, 0.1f, 0.1f);
  tk.SetDepthTest(true);
  DrawSeeThrough(tk, t, true);

  tk.DisableFog();
  tk.SetWireframe(false);
  tk.SetViewport(0, 0, 800, 600);
  tk.UseAlphaBlend();
  tk.SetDepthTest(false);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});

  const float s = 0.08f * PictureScale(t);
  tk.DrawQuadXY({.slot = slots::kFirstHead, .x = 0, .y = 0, .z = 100, .rx = TuningTilt(ctx.state.tuning), .ry = 0,
                 .rz = 0, .alpha = 1, .scaleY = s, .scaleX = s, .r = 1, .g = 1, .b = 1});

  if (const std::optional<int> alpha = FadeAlpha(t)) tk.DrawScreenQuad(*alpha, 0, 0, 0);
}
