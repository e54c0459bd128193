// Scene 3: title picture and tumbling object.
#include "show/scene3.h"

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/show_math.h"

namespace scene3 {

// Draws a title picture, a tumbling model and timed white flashes from local time alone, keeping
// nothing between frames. DrawScene3 draws the picture, turns the model by ModelAnglesAt, and lays
// the flash quad over both last. FlashLevel reports through drawn whether its level is to be used.
float FlashLevel(int32_t t, bool* drawn) {
  const int64_t T = t;
  *drawn = true;
  if (T < 2000) return 0.1f - 0.00005f * static_cast<float>(T);
  if (T >= 4500 && T < 5500) return 0.04f - 0.00004f * static_cast<float>(T - 4500);
  // Unlike the first two flashes this one grows, and it ends at its peak: just under 0.1 at 7999,
  // then nothing at 8000.
  if (T >= 7000 && T < 8000) return 0.0001f * static_cast<float>(T - 7000);
  *drawn = false;
  return 0.0f;
}

// The angles grow without wrapping: 2000 ms gives 1 radian about x and 0.4 about y.
ModelAngles ModelAnglesAt(int32_t t) {
  const float tf = static_cast<float>(t);
  return {0.0005f * tf, 0.0002f * tf};
}

}  // namespace scene3

void DrawScene3(SceneContext& ctx, int32_t start) {
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);

  tk.UseLinearFiltering();
  tk.ClearFrame(0.65f);
  tk.SetMaterialColor(0.03f, 0.03f, 0.03f);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.UseAdditiveBlend();

  // The title picture; DrawQuad puts the grey material back for the model.
  tk.DrawQuad({.slot = slots::kTitle, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 1,
               .r = 0.1f, .g = 0.1f, .b = 0.1f});

  const scene3::ModelAngles angles = scene3::ModelAnglesAt(t);
  tk.SetWorldMatrix({.x = 50, .y = -30, .z = 100, .rx = angles.x, .ry = angles.y, .rz = 0});
  tk.DrawMesh(slots::kObjectMesh);

  bool flashDrawn = false;
  const float d = scene3::FlashLevel(t, &flashDrawn);
  if (flashDrawn) {
    tk.UseAdditiveBlend();
    tk.DrawQuad({.slot = slots::kWhite, .x = 0, .y = 0, .z = 10, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 0.25f,
                 .r = d, .g = d, .b = d});
  }
}
