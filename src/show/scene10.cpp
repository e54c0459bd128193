// Scene 10: the camera circles the sand figure in an olive fog, the flag waves beside it, and the show
// fades in and out to black.
#include "show/scene10.h"

#include <cmath>

#include "app/demo_app.h"
#include "show/show_math.h"

namespace scene10 {

Fades FadeAlphas(int32_t t) {
  Fades fades;
  if (t < 510) fades.in = show::TruncToInt(255.0f - static_cast<float>(t) * 0.5f);
  if (t > 27000) fades.out = show::TruncToInt(static_cast<float>(t - 27000) * 0.05f);
  return fades;
}

float LightAttenuation(int32_t t) {
  // 0.0065 as the float 0.006500000134.
  return static_cast<float>(std::sin(static_cast<double>(static_cast<float>(t) * 0.025f)) * 0.0005 + 0.0065f);
}

float FlagPhase(int32_t t) { return static_cast<float>(t) * 0.01f; }

}  // namespace scene10

void DemoApp::DrawScene10(int32_t start) {
  using namespace scene10;
  const int32_t t = show::LocalTime(showTimeMs, start);

  ClearFrame(0.0f);
  SetProjection(60);
  UseLinearFiltering();
  SetMaterialColor(0.1f, 0.1f, 0.1f);
  SetFog(kFogColour, 175, 300);
  UseOpaque();
  // The light stands where the previous camera call left the camera (this frame's path comes next).
  SetLight(1, cameraPosition.x, cameraPosition.y, cameraPosition.z, 100, 0.5f, 0.5f, 0.2f, LightAttenuation(t));
  PlayCameraPath(static_cast<float>(t + kPathOffset));
  SetWorldMatrix(0, 0, 0, 0, 0, 0);
  DrawMesh(kFigureMesh);

  // The flag's place by the figure: 162 degrees about x, -252 about y, -5 about z.
  SetWorldMatrix(static_cast<float>(tuning[0]) * 0.1f + 3.212786f, static_cast<float>(tuning[1]) * 0.1f + 30.355814f,
                 static_cast<float>(tuning[2]) * 0.1f + 4.220521f, 2.8274336f, -4.3982296f, -0.08726647f);
  SetDoubleSided(true);
  UseAlphaBlend();
  device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
  device.SetRenderState(gpu::RS_ZWRITEENABLE, 0);
  device.SetRenderState(gpu::RS_ALPHATESTENABLE, 1);  // stays on for the rest of the run
  SetMaterialColor(1, 1, 1);
  DrawFlag(kFlagSlot, kFlagSide, kFlagSide, FlagPhase(t));
  device.SetRenderState(gpu::RS_FOGENABLE, 0);

  const Fades fades = FadeAlphas(t);
  if (fades.in) DrawScreenRect(0, 0, 800, 600, *fades.in, 0, 0, 0);
  if (fades.out) DrawScreenRect(0, 0, 800, 600, *fades.out, 0, 0, 0);
}
