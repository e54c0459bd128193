// Scene 10: the camera circles the sand figure in an olive fog, the flag waves beside it, and the show
// fades in and out to black.
#include "show/scene10.h"

#include <cmath>

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/camera_light.h"
#include "show/flag.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene10 {

Fades FadeAlphas(int32_t t) {
  Fades fades;
  if (t < 510) fades.in = show::TruncToInt(255.0f - static_cast<float>(t) * 0.5f);
  if (t > 27000) fades.out = show::TruncToInt(static_cast<float>(t - 27000) * 0.05f);
  return fades;
}

float FlagPhase(int32_t t) { return static_cast<float>(t) * 0.01f; }

}  // namespace scene10

void DrawScene10(SceneContext& ctx, int32_t start) {
  using namespace scene10;
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);

  tk.ClearFrame(0.0f);
  tk.SetProjection(60);
  tk.UseLinearFiltering();
  tk.SetMaterialColor(0.1f, 0.1f, 0.1f);
  tk.SetFog(kFogColour, 175, 300);
  tk.UseOpaque();
  // The light stands where the previous camera call left the camera (this frame's path comes next).
  SetCameraLight(tk, ctx.state.cameraPosition, t);
  ctx.state.cameraPosition = tk.PlayCameraPath(ctx.cameraPath, static_cast<float>(t + kPathOffset));
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.DrawMesh(slots::kSandFigureMesh);

  // The flag's place by the figure: 162 degrees about x, -252 about y, -5 about z.
  const Tuning& tuning = ctx.state.tuning;
  tk.SetWorldMatrix({.x = static_cast<float>(tuning[0]) * 0.1f + 3.212786f,
                     .y = static_cast<float>(tuning[1]) * 0.1f + 30.355814f,
                     .z = static_cast<float>(tuning[2]) * 0.1f + 4.220521f, .rx = 2.8274336f, .ry = -4.3982296f,
                     .rz = -0.08726647f});
  tk.SetDoubleSided(true);
  tk.UseAlphaBlend();
  tk.SetDepthTestWithoutWrites();
  tk.SetAlphaTest(true);  // stays on for the rest of the run
  tk.SetMaterialColor(1, 1, 1);
  DrawFlag(tk, ctx.state.flag, slots::kFlag, kFlagSide, kFlagSide, FlagPhase(t));
  tk.DisableFog();

  const Fades fades = FadeAlphas(t);
  if (fades.in) {
    tk.DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = *fades.in, .r = 0, .g = 0, .b = 0});
  }
  if (fades.out) {
    tk.DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = *fades.out, .r = 0, .g = 0, .b = 0});
  }
}
