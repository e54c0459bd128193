// Scene 7: flight down a fogged tunnel of mesh segments, with instrument overlays, a wireframe inset
// monitor, the centre picture and the closing fade.
#include "show/scene7.h"

#include <algorithm>
#include <cmath>

#include "app/demo_app.h"
#include "show/show_math.h"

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
void PlaceRing(DemoApp& app, int32_t t, int i) { app.SetWorldMatrix(0, 0, scene7::RingDepth(t, i), 1.5707964f, 0, 0); }
void PlaceSegment(DemoApp& app, int32_t t, int i) {
  app.SetWorldMatrix(0, 0, scene7::SegmentDepth(t, i), 1.57f, 0, 0);
}

// Pass A: rings and structure of every window position, and the opaque segment of each kind 0..2.
void DrawStructure(DemoApp& app, int32_t t) {
  for (int i = 0; i < scene7::kWindow; ++i) {
    PlaceRing(app, t, i);
    app.DrawMeshSubset(scene7::kTunnelMesh, 5);
    app.DrawMeshSubset(scene7::kTunnelMesh, 6);
    PlaceSegment(app, t, i);
    app.DrawMeshSubset(scene7::kTunnelMesh, 7);
    app.DrawMeshSubset(scene7::kTunnelMesh, 8);
    const int v = scene7::SegmentKind(t, i);
    if (v >= 0 && v != 4) {
      PlaceSegment(app, t, i);
      app.DrawMeshSubset(scene7::kTunnelMesh, static_cast<uint32_t>(v));
    }
  }
}

// Pass B: the see-through parts. In the inset (alphaForKind2) each kind-2 part is drawn alpha-blended
// between additive ones.
void DrawSeeThrough(DemoApp& app, int32_t t, bool alphaForKind2) {
  for (int i = 0; i < scene7::kWindow; ++i) {
    const int v = scene7::SegmentKind(t, i);
    if (v == 4) {
      PlaceSegment(app, t, i);
      app.DrawMeshSubset(scene7::kTunnelMesh, 4);
    } else if (v == 2) {
      if (alphaForKind2) {
        app.UseAlphaBlend();
        app.SetDepthTest(true);
      }
      PlaceSegment(app, t, i);
      app.DrawMeshSubset(scene7::kTunnelMesh, 3);
      if (alphaForKind2) {
        app.UseAdditiveBlend();
        app.SetDepthTest(true);
      }
    }
  }
}

}  // namespace

void DemoApp::DrawScene7(int32_t start) {
  using namespace scene7;
  const int32_t t = show::LocalTime(showTimeMs, start);
  const double a = CircleAngle(t);
  const float b = Travel(t);
  const float camX = static_cast<float>(7.0 * std::cos(a));
  const float camY = static_cast<float>(7.0 * std::sin(a));
  const float pitch = static_cast<float>(10.0 * std::sin(static_cast<double>(1.5f * static_cast<float>(a))));
  const float yaw = static_cast<float>(10.0 * std::sin(a));

  UseLinearFiltering();
  ClearFrame(0.0f);
  SetFog(0xFFFF0000u, 0.5f, 100.0f);
  SetProjection(60);
  const float light = LightLevel(t);
  SetMaterialColor(light, light, light);
  device.SetRenderState(gpu::RS_SHADEMODE, gpu::SHADE_PHONG);
  SetCameraPose(camX, camY, 0, pitch, yaw, b);

  // End walls, with the blending and depth states the timeline's overlay left (alpha blend, no depth
  // test); 3.14 rather than pi as authored.
  DrawQuad(kWhiteSlot, 0, 0, -1000, 0, 0, 0, 1, 10, 1, 1, 1);
  DrawQuad(kWhiteSlot, 0, 0, 1000, 0, 3.14f, 0, 1, 10, 1, 1, 1);

  UseOpaque();
  SetDoubleSided(true);
  DrawStructure(*this, t);

  UseAlphaBlend();
  SetMaterialColor(1, 1, 1);
  SetDepthTest(true);
  DrawSeeThrough(*this, t, false);

  device.SetRenderState(gpu::RS_FOGENABLE, 0);
  SetMaterialColor(0.1f, 0.1f, 0.1f);
  UseAdditiveBlend();

  // Instrument overlays: their textures scroll with the translation row of the camera's view matrix.
  m3d::Mat4 view;
  device.GetTransform(gpu::TS_VIEW, &view);
  const float vx = view.m[3][0];
  const float vy = view.m[3][1];
  const float vz = view.m[3][2];
  SetViewMatrix(0, 0, 0, 0, 0, 0);
  const float e = -yaw * show::kRadiansPerDegree;
  const float f = (90.0f - pitch) * show::kRadiansPerDegree;
  SetTextureTransform(vx * -0.1f, vz * 0.01f, 2);
  DrawQuad(kGridSlot, 0, -0.6f, 2, f, e, 0, 1, 0.003f, 1, 1, 1);
  SetTextureTransform(vx * -0.1f, vz * -0.01f, 2);
  DrawQuad(kGridSlot, 0, 0.6f, 2, f, e, 0, 1, 0.003f, 1, 1, 1);
  SetTextureTransform(0, vy * 0.1f, 2);
  DrawQuad(kScaleSlot, 1.1f, 0, 2, 0, 0, 0, 1, 0.003f, 1, 1, 1);
  device.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);

  // Inset monitor: the same tunnel in wireframe, additive, without fog.
  SetViewport(5, 400, 180, 135);
  SetWireframe(true);
  SetCameraPose(camX, camY, 0, pitch, yaw, b);
  SetDoubleSided(true);
  DrawStructure(*this, t);
  UseAdditiveBlend();
  SetMaterialColor(0.1f, 0.1f, 0.1f);
  SetDepthTest(true);
  DrawSeeThrough(*this, t, true);

  device.SetRenderState(gpu::RS_FOGENABLE, 0);
  SetWireframe(false);
  SetViewport(0, 0, 800, 600);
  UseAlphaBlend();
  SetDepthTest(false);
  SetViewMatrix(0, 0, 0, 0, 0, 0);

  const float s = 0.08f * PictureScale(t);
  DrawQuadXY(kPictureSlot, 0, 0, 100, static_cast<float>(tuning[1]) * show::kRadiansPerDegree, 0, 0, 1, s, s, 1, 1, 1);

  if (const std::optional<int> alpha = FadeAlpha(t)) DrawScreenQuad(*alpha, 0, 0, 0);
}
