// Scene 4: city street and greetings.
#include "show/scene4.h"

#include <cstring>

#include "assets/asset_store.h"
#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/car_explosion.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene4 {

// Draws a street with traffic and parked cars, a wheel of texts and a picture over the view.
// Traffic, wheel and picture follow local time, while the explosion runs on a clock of its own
// taken from show time. DrawScene4 passes through three views in turn, the path camera, the fixed
// wheel camera and the zero view, and each group relies on the one set just before it. The camera
// position is left in ctx.state.
float TrafficClock(int32_t t) { return 0.02f * static_cast<float>(t); }

// The car moves up in whole units and jumps back after 300: o = 250 and c = 60 give 310 rem 300 =
// 10, so x = -757. One cycle takes 15000 ms.
float Lane1X(float o, float c) {
  return static_cast<float>(int64_t{show::Rem(show::TruncToInt(o + c), 300)} - 767);
}

// Runs the other way: o = 0 and c = 310 give -477. While c < o the remainder is negative, so at c
// = 0 the car with o = 50 starts at -417 and reaches -467 after 2500 ms.
float Lane2X(float o, float c) {
  return static_cast<float>(-467 - int64_t{show::Rem(show::TruncToInt(c - o), 300)});
}

float PictureSize(int32_t t) {
  const int64_t T = t;
  if (T < 19000) return 1.0f;
  if (T < 20000) return 1.0f - 0.001f * static_cast<float>(T - 19000);
  if (T <= 38900) return 0.0f;
  return 0.002f * static_cast<float>(T - 38900);
}

bool WheelDrawn(int32_t t) { return t > 22000; }

// The wheel is already under way when it first shows: near t = 22000, w is 47.5, the turn 190
// degrees and the wobble 950.
WheelAngles WheelAnglesAt(int32_t t) {
  const float w = static_cast<float>(int64_t{t} - 12500) * 0.005f;
  return {4.0f * w, 20.0f * w};
}

// Brightness steps 40 degrees per place, so it repeats every nine places and the 18 places carry
// two full waves.
float WheelBrightness(int i, const WheelAngles& angles) {
  return show::Sin((static_cast<float>(40 * i) - angles.turn) * show::kRadiansPerDegree);
}

// Places lie 10 degrees apart on a circle of radius 20 in the y-z plane, so 18 of them span 170
// degrees. The wobble only shifts them along x and tilts them.
TextPlacement WheelText(int i, const WheelAngles& angles) {
  const float k = show::kRadiansPerDegree;
  const float place = (static_cast<float>(10 * i) - angles.turn) * k;
  TextPlacement p;
  p.x = 2.0f * show::Cos((static_cast<float>(10 * i) - angles.wobble) * k);
  p.y = 20.0f * show::Cos(place);
  p.z = 20.0f * show::Sin(place);
  p.rx = 0.0f;
  p.ry = 0.75f * show::Cos((static_cast<float>(40 * i) - angles.wobble) * k);
  p.rz = 0.75f * show::Cos((static_cast<float>(20 * i) - angles.wobble) * k);
  return p;
}

}  // namespace scene4

void DrawScene4(SceneContext& ctx, int32_t start) {
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);

  tk.ClearFrame(0);
  tk.SetProjection(60);
  tk.UseLinearFiltering();
  tk.SetMaterialColor(1, 1, 1);
  tk.SetFog(scene4::kFogColour, scene4::kFogStart, scene4::kFogEnd);  // on until the end of the scene
  tk.UseOpaque();
  // Added in 64 bits so that a very large t cannot overflow.
  const float pathTime = static_cast<float>(int64_t{t} + scene4::kPathTimeOffset);
  ctx.state.cameraPosition = tk.PlayCameraPath(ctx.cameraPath, pathTime);

  // City.
  tk.SetWorldMatrix({.x = -617, .y = 280, .z = 235, .rx = 0, .ry = 0, .rz = 0});
  tk.DrawMesh(slots::kCityMesh);

  // Traffic: six cars per lane, 50 units apart.
  const float c = scene4::TrafficClock(t);
  // Six cars 50 units apart fill the 300-unit cycle exactly, so the spacing stays even when a car
  // wraps round.
  for (int n = 0; n < 6; ++n) {
    const float o = static_cast<float>(50 * n);
    tk.SetWorldMatrix({.x = scene4::Lane1X(o, c), .y = 88, .z = 246, .rx = 0, .ry = 0, .rz = 0});
    tk.DrawMesh(slots::kCarMesh);
    tk.SetWorldMatrix({.x = scene4::Lane2X(o, c), .y = 88, .z = 258, .rx = 0, .ry = show::kRoughHalfTurn, .rz = 0});
    tk.DrawMesh(slots::kCarMesh);
  }

  // Parked cars; the third one explodes from 65500 ms on.
  tk.SetWorldMatrix({.x = -566, .y = 89.5f, .z = 309, .rx = 0, .ry = show::kRoughQuarterTurn, .rz = 0});
  tk.DrawMesh(slots::kCarMesh);
  tk.SetWorldMatrix({.x = -578, .y = 89.5f, .z = 309, .rx = 0, .ry = show::kRoughQuarterTurn, .rz = 0});
  tk.DrawMesh(slots::kCarMesh);
  // Measured from a fixed show time and not from start, so moving the scene does not move the
  // explosion. At s = 0 the intact car is still drawn.
  const int32_t s = show::LocalTime(ctx.showTimeMs, scene4::kExplosionShowTime);
  if (s > 0) {
    DrawCarExplosion(tk, ctx.state.carExplosion, static_cast<float>(s), -554, 99.5f, 309);
  } else {
    tk.SetWorldMatrix({.x = -554, .y = 89.5f, .z = 309, .rx = 0, .ry = show::kRoughQuarterTurn, .rz = 0});
    tk.DrawMesh(slots::kCarMesh);
  }

  // Greetings wheel in front of a fixed camera.
  if (scene4::WheelDrawn(t)) {
    tk.UseAdditiveBlend();
    tk.SetFreeCamera({.x = 5.715603828430176f, .y = -19.750944137573242f, .z = -2.3163859844207764f,
                      .ax = -0.4242059886455536f, .ay = -0.045788999646902084f, .az = 0});
    // Replaces the path camera's position stored earlier in this frame.
    ctx.state.cameraPosition = tk.ApplyFreeCamera();
    const scene4::WheelAngles angles = scene4::WheelAnglesAt(t);
    for (int i = 0; i < scene4::kWheelPlaces; ++i) {
      const float v = scene4::WheelBrightness(i, angles);
      tk.SetMaterialColor(v, v, v);
      char buffer[256] = {};
      // strncpy writes no terminator when the text fills the limit; the zeroed buffer and the
      // limit of 255 keep the last byte zero.
      std::strncpy(buffer, ctx.assets.Text(i), sizeof(buffer) - 1);
      const scene4::TextPlacement p = scene4::WheelText(i, angles);
      tk.Draw3DText({.x = p.x, .y = p.y, .z = p.z, .rx = p.rx, .ry = p.ry, .rz = p.rz, .text = buffer});
    }
  }

  tk.UseAlphaBlend();
  // Without the depth test, nothing drawn earlier can hide the picture.
  tk.SetDepthTest(false);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});

  // The picture over the view: stretched far past the screen, then a small plate below the centre.
  const float v = scene4::PictureSize(t);
  // v = 1 gives scales of 10.05 by 15.23, v = 0 leaves the plate of 0.05 by 0.23.
  tk.DrawQuadXY({.slot = slots::kZorb1Picture, .x = 0, .y = -30, .z = 100, .rx = TuningTilt(ctx.state.tuning), .ry = 0,
                 .rz = 0, .alpha = 1, .scaleY = 10.0f * v + 0.05f, .scaleX = 15.0f * v + 0.23f, .r = 1, .g = 1,
                 .b = 1});

  tk.DisableFog();
}
