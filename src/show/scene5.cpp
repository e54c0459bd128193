// Scene 5: town and aircraft models.
#include "show/scene5.h"

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/show_math.h"

namespace scene5 {

// Draws two aircraft over a town and a moving floor, with view, light, fog and screen effects all
// computed from local time and nothing kept between frames. DrawScene5 sets view and fog, draws
// the models, then returns to the zero view for the effects. Flash, inversion and black fade
// follow in that order, each working on what is already on the screen. The three effect functions
// return 0 and clear drawn outside their time windows.
View ViewAt(int32_t t) {
  const float tf = static_cast<float>(t);
  // 0.00014285714 is 1/7000 and 0.014285714 is 1/70, in single precision.
  if (t < kCutTime) return {0, 0, 400, tf * 0.00014285714f, -0.000125f * tf, -0.0005f * tf};
  // 3.5 is a double constant: the tilt is computed in double and stored as float.
  const float tilt = static_cast<float>(3.5 - static_cast<double>(tf * 0.00014285714f));
  // The second view starts at a tilt of about 2.36 radians and a depth of about 286, and both go
  // on falling with t, which is not restarted at the cut.
  return {0, -150, 400 - tf * 0.014285714f, tilt, 0, show::kRoughHalfTurn};
}

float Brightness(int32_t t) {
  const int64_t T = t;
  // 14500 gives 0.5. The models are black from 16000, shortly before the black fade starts.
  if (T <= 13000) return 1.0f;
  // 0.00033333333 is 1/3000 in single precision.
  return 1.0f - static_cast<float>(T - 13000) * 0.00033333333f;
}

uint32_t FogColour(int32_t t) {
  // The ramps below end on these same values, 200 - 75, 200 - 50 and 250 - 150, so the colour does
  // not jump at 5000.
  if (t >= 5000) return show::PackArgb(0, 125, 150, 100);
  const float tf = static_cast<float>(t);
  const int32_t red = show::TruncToInt(200.0f - 0.015f * tf);
  const int32_t green = show::TruncToInt(200.0f - 0.01f * tf);
  const int32_t blue = show::TruncToInt(250.0f - 0.03f * tf);
  return show::PackArgb(0, red, green, blue);
}

float FogEnd(int32_t t) {
  // Matches the end of the ramp, 2000 - 800 = 1200.
  if (t >= 5000) return 1200.0f;
  return 2000.0f - 0.16f * static_cast<float>(t);
}

float FlashLevel(int32_t t, bool* drawn) {
  const int64_t T = t;
  *drawn = true;
  if (T < 1000) return 1.0f - 0.001f * static_cast<float>(T);
  // This rise peaks at 0.99 in the last millisecond before the view changes, so the white covers
  // the cut; at 8000 the next branch takes over at 0.7.
  if (T > 7900 && T < 8000) return 0.01f * static_cast<float>(T - 7900);
  // 0.7 is a double constant.
  if (T >= 8000 && T < 8500) return static_cast<float>(0.7 - static_cast<double>(0.002f * static_cast<float>(T - 8000)));
  *drawn = false;
  return 0.0f;
}

int32_t InversionLevel(int32_t t, bool* drawn) {
  *drawn = t >= 8000 && t < 10040;
  if (!*drawn) return 0;
  // One step down every 8 ms: 9000 gives 130, and 10039 gives 0.125, cut to 0.
  return show::TruncToInt(255.0f - 0.125f * static_cast<float>(t - 8000));
}

int32_t FadeAlpha(int32_t t, bool* drawn) {
  *drawn = t > 16490;
  if (!*drawn) return 0;
  // 16590 gives 50. The first millisecond gives 0.5, which is cut to 0.
  return show::TruncToInt(0.5f * static_cast<float>(int64_t{t} - 16490));
}

}  // namespace scene5

void DrawScene5(SceneContext& ctx, int32_t start) {
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);
  const float tf = static_cast<float>(t);

  // No filtering preset: the scene draws with the linear filtering the scenes before it left.
  tk.ClearFrame(0);

  const scene5::View view = scene5::ViewAt(t);
  tk.SetViewMatrix({.x = view.x, .y = view.y, .z = view.z, .rx = view.rx, .ry = view.ry, .rz = view.rz});

  const float d = scene5::Brightness(t);
  tk.SetMaterialColor(d, d, d);
  // Set again each frame because colour and end distance both change with time.
  tk.SetFog(scene5::FogColour(t), scene5::kFogStart, scene5::FogEnd(t));
  tk.UseOpaque();

  // Town section.
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.DrawMeshSubset(slots::kTownMesh, scene5::kTownSection);

  // Grass floor, ten repeats across, scrolling along v.
  tk.SetTextureTransform(0, 0.005f * tf, 10);
  tk.DrawQuad({.slot = slots::kGrass, .x = 0, .y = -500, .z = 0, .rx = show::kRoughQuarterTurn, .ry = 0, .rz = 0,
               .alpha = 1, .scale = 20, .r = 1, .g = 1, .b = 1});
  // Puts the texture transform back, or the aircraft would be drawn with the floor's repeats and
  // scrolling.
  tk.SetTextureTransform(0, 0, 1);

  // The two aircraft; each propeller turns both ways about a hub 17 units below the model's origin.
  const float e = -0.001f * tf;
  const float h = 0.001f * tf;
  tk.UseOpaque();
  tk.SetWorldMatrix({.x = -50, .y = -100, .z = -50, .rx = 0, .ry = show::kRoughHalfTurn, .rz = 0});
  tk.DrawMeshSubset(slots::kAircraftMesh, scene5::kAircraftBody);
  // The propeller is blended over its body, so the body has to be drawn first.
  tk.UseAlphaBlend();
  // The mesh turns about its own origin, so the origin is moved on a circle of radius 17 round
  // (-50, -117) to hold the hub still. At e = 0 this gives (-50, -100), the body's own position.
  tk.SetWorldMatrix({.x = 17.0f * show::Sin(e) - 50.0f, .y = 17.0f * show::Cos(e) - 117.0f, .z = -50, .rx = 0,
                     .ry = show::kRoughHalfTurn, .rz = e});
  tk.DrawMeshSubset(slots::kAircraftMesh, scene5::kPropeller);
  tk.SetWorldMatrix({.x = 17.0f * show::Sin(h) - 50.0f, .y = 17.0f * show::Cos(h) - 117.0f, .z = -50, .rx = 0,
                     .ry = show::kRoughHalfTurn, .rz = h});
  tk.DrawMeshSubset(slots::kAircraftMesh, scene5::kPropeller);

  // Back to opaque after the blended propellers, for the second body.
  tk.UseOpaque();
  tk.SetWorldMatrix({.x = 50, .y = 100, .z = 100, .rx = 0, .ry = show::kRoughHalfTurn, .rz = 0});
  tk.DrawMeshSubset(slots::kAircraftMesh, scene5::kAircraftBody);
  tk.UseAlphaBlend();
  // The same circle round (50, 83), 17 below the second body's y of 100.
  tk.SetWorldMatrix({.x = 17.0f * show::Sin(e) + 50.0f, .y = 17.0f * show::Cos(e) + 83.0f, .z = 100, .rx = 0,
                     .ry = show::kRoughHalfTurn, .rz = e});
  tk.DrawMeshSubset(slots::kAircraftMesh, scene5::kPropeller);
  tk.SetWorldMatrix({.x = 17.0f * show::Sin(h) + 50.0f, .y = 17.0f * show::Cos(h) + 83.0f, .z = 100, .rx = 0,
                     .ry = show::kRoughHalfTurn, .rz = h});
  tk.DrawMeshSubset(slots::kAircraftMesh, scene5::kPropeller);

  // The flash quad sits at a fixed place in front of the viewer, so the flight's view must be
  // cleared first.
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});

  bool flashDrawn = false;
  const float w = scene5::FlashLevel(t, &flashDrawn);
  if (flashDrawn) {
    tk.UseAdditiveBlend();
    tk.DrawQuad({.slot = slots::kWhite, .x = 0, .y = 0, .z = 10, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 0.25f,
                 .r = w, .g = w, .b = w});
  }

  bool inverted = false;
  const int32_t c = scene5::InversionLevel(t, &inverted);
  if (inverted) {
    // Comes after the flash, so from 8000 to 8500 the white is inverted along with the scene.
    tk.InvertScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 255, .r = c, .g = c, .b = c});
  }

  bool fading = false;
  const int32_t a = scene5::FadeAlpha(t, &fading);
  // Drawn last so that the black also covers the other effects.
  if (fading) tk.DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = a, .r = 0, .g = 0, .b = 0});

  tk.DisableFog();
}
