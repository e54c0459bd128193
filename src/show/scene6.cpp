// Scene 6: the mirrored model with scrolling textures, the green glow row, the scan band, the
// scrolling text column and the jittering noise picture.
#include "show/scene6.h"

#include <cmath>

#include "app/demo_app.h"
#include "platform/math/crt_random.h"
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

int NoiseOffset(int r) { return ((r % 800) / 100) - 4; }

}  // namespace scene6

namespace {

// The stage-0 texture matrix that SetTextureTransform(0, scroll, 1) builds: (u, v) becomes (u, v + scroll).
m3d::Mat4 ScrollMatrix(float scroll) {
  m3d::Mat4 m;
  m.m[2][1] = scroll;
  return m;
}

// Draws every subset of the model under the current world matrix, each with the v scroll on the stage-0
// texture transform except the unscrolled subset.
void DrawScrolledModel(DemoApp& app, float scroll) {
  const m3d::Mat4 scrollMatrix = ScrollMatrix(scroll);
  const uint32_t subsets = app.assets.SubsetCount(scene6::kModelMesh);
  for (uint32_t i = 0; i < subsets; ++i) {
    app.device.SetTransform(gpu::TS_TEXTURE0, scrollMatrix);
    app.device.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_COUNT2);
    if (i == scene6::kUnscrolledSubset) {
      app.device.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);
    }
    app.DrawMeshSubset(scene6::kModelMesh, i);
    app.device.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);
  }
}

}  // namespace

void DemoApp::DrawScene6(int32_t start) {
  using namespace scene6;
  const int32_t t = show::LocalTime(showTimeMs, start);
  const float roll = Roll(t);
  const float zc = ModelDepth(t);
  const float yaw = ModelYaw(t);
  const float scroll = TextureScroll(t);
  const float sinRoll = static_cast<float>(std::sin(static_cast<double>(roll)));
  const float cosRoll = static_cast<float>(std::cos(static_cast<double>(roll)));

  UseLinearFiltering();
  // The first two seconds draw over Scene 5's fade without clearing it.
  if (t >= 2000) ClearFrame(0.0f);
  SetViewMatrix(0, 0, ViewDepth(t), 0, 0, roll);
  SetMaterialColor(1, 1, 1);
  UseOpaque();

  // Reflected copy, upside down below the upright one.
  SetWorldMatrix(15, -103, zc, 0, yaw, kUpsideDown);
  DrawScrolledModel(*this, scroll);

  // Green glow row: 13 glows on 8 places 100 apart, wrapping every 800 ms.
  UseAdditiveBlend();
  const float green = GlowGreen(t);
  const float spin = 0.05f * static_cast<float>(t) * show::kRadiansPerDegree;
  for (int n = 0; n <= 12; ++n) {
    DrawQuad(kFlakeSlot, static_cast<float>(GlowX(t, n)), 100, 400, 0.6f, 0, spin, 1, 2, 0, green, 0);
  }

  UseOpaque();
  SetWorldMatrix(15, 20, zc, 0, yaw, 0);
  DrawScrolledModel(*this, scroll);

  UseAdditiveBlend();
  // Screen-fixed layers: placed at w (sin roll, cos roll) and turned by -roll, they stand upright on the
  // screen's vertical centre line whatever the view's roll.
  if (t >= 3000) {
    const float r = ScanHeight(t);
    DrawQuad(kScanSlot, r * sinRoll, r * cosRoll, 10, 0, 0, -roll, 1, 0.04f, 0.1f, 0.2f, 0.1f);
  }
  const float s = static_cast<float>(TextStripS(t));
  const float strips[3] = {11.0f - 0.025f * s, -0.025f * s, 22.0f - 0.025f * s};
  for (int q = 0; q < TextStripCount(t); ++q) {
    const float w = strips[q];
    DrawQuad(kTextSlot, w * sinRoll, w * cosRoll, 10, 0, 0, -roll, 1, 0.022f, 0.1f, 0.2f, 0.1f);
  }

  UseAdditiveBlend();
  const int r1 = m3d::Rand();
  const int r2 = m3d::Rand();
  DrawQuad(kNoiseSlot, static_cast<float>(NoiseOffset(r2)), static_cast<float>(NoiseOffset(r1)), 10, 0, 0, 0, 1,
           0.04f, 0, 0.05f, 0);
}
