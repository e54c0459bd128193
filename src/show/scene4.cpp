// Scene 4: city street and greetings.
#include "show/scene4.h"

#include <cstring>

#include "app/demo_app.h"
#include "show/show_math.h"

namespace scene4 {

float TrafficClock(int32_t t) { return 0.02f * static_cast<float>(t); }

float Lane1X(float o, float c) {
  return static_cast<float>(int64_t{show::Rem(show::TruncToInt(o + c), 300)} - 767);
}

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

WheelAngles WheelAnglesAt(int32_t t) {
  const float w = static_cast<float>(int64_t{t} - 12500) * 0.005f;
  return {4.0f * w, 20.0f * w};
}

float WheelBrightness(int i, const WheelAngles& angles) {
  return show::Sin((static_cast<float>(40 * i) - angles.turn) * show::kRadiansPerDegree);
}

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

void DemoApp::DrawScene4(int32_t start) {
  const int32_t t = show::LocalTime(showTimeMs, start);
  const float k = show::kRadiansPerDegree;

  ClearFrame(0);
  SetProjection(60);
  UseLinearFiltering();
  SetMaterialColor(1, 1, 1);
  SetFog(scene4::kFogColour, scene4::kFogStart, scene4::kFogEnd);  // on until the end of the scene
  UseOpaque();
  PlayCameraPath(static_cast<float>(int64_t{t} + scene4::kPathTimeOffset));

  // City.
  SetWorldMatrix(-617, 280, 235, 0, 0, 0);
  DrawMesh(8);

  // Traffic: six cars per lane, 50 units apart.
  const float c = scene4::TrafficClock(t);
  for (int n = 0; n < 6; ++n) {
    const float o = static_cast<float>(50 * n);
    SetWorldMatrix(scene4::Lane1X(o, c), 88, 246, 0, 0, 0);
    DrawMesh(9);
    SetWorldMatrix(scene4::Lane2X(o, c), 88, 258, 0, show::kRoughHalfTurn, 0);
    DrawMesh(9);
  }

  // Parked cars; the third one explodes from 65500 ms on.
  SetWorldMatrix(-566, 89.5f, 309, 0, show::kRoughQuarterTurn, 0);
  DrawMesh(9);
  SetWorldMatrix(-578, 89.5f, 309, 0, show::kRoughQuarterTurn, 0);
  DrawMesh(9);
  const int32_t s = show::LocalTime(showTimeMs, scene4::kExplosionShowTime);
  if (s > 0) {
    DrawCarExplosion(static_cast<float>(s), -554, 99.5f, 309);
  } else {
    SetWorldMatrix(-554, 89.5f, 309, 0, show::kRoughQuarterTurn, 0);
    DrawMesh(9);
  }

  // Greetings wheel in front of a fixed camera.
  if (scene4::WheelDrawn(t)) {
    UseAdditiveBlend();
    SetFreeCamera(5.715603828430176f, -19.750944137573242f, -2.3163859844207764f, -0.4242059886455536f,
                  -0.045788999646902084f, 0);
    ApplyFreeCamera();
    const scene4::WheelAngles angles = scene4::WheelAnglesAt(t);
    for (int i = 0; i < scene4::kWheelPlaces; ++i) {
      const float v = scene4::WheelBrightness(i, angles);
      SetMaterialColor(v, v, v);
      char buffer[256] = {};
      std::strncpy(buffer, assets.Text(i), sizeof(buffer) - 1);
      const scene4::TextPlacement p = scene4::WheelText(i, angles);
      Draw3DText(p.x, p.y, p.z, p.rx, p.ry, p.rz, buffer);
    }
  }

  UseAlphaBlend();
  SetDepthTest(false);
  SetViewMatrix(0, 0, 0, 0, 0, 0);

  // The picture over the view: stretched far past the screen, then a small plate below the centre.
  const float v = scene4::PictureSize(t);
  DrawQuadXY(19, 0, -30, 100, static_cast<float>(tuning[1]) * k, 0, 0, 1, 10.0f * v + 0.05f, 15.0f * v + 0.23f, 1, 1,
             1);

  device.SetRenderState(gpu::RS_FOGENABLE, 0);
}
