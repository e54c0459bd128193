// Scene 3: title picture and tumbling object.
#include "show/scene3.h"

#include "app/demo_app.h"
#include "show/show_math.h"

namespace scene3 {

float FlashLevel(int32_t t, bool* drawn) {
  const int64_t T = t;
  *drawn = true;
  if (T < 2000) return 0.1f - 0.00005f * static_cast<float>(T);
  if (T >= 4500 && T < 5500) return 0.04f - 0.00004f * static_cast<float>(T - 4500);
  if (T >= 7000 && T < 8000) return 0.0001f * static_cast<float>(T - 7000);
  *drawn = false;
  return 0.0f;
}

ModelAngles ModelAnglesAt(int32_t t) {
  const float tf = static_cast<float>(t);
  return {0.0005f * tf, 0.0002f * tf};
}

}  // namespace scene3

void DemoApp::DrawScene3(int32_t start) {
  const int32_t t = show::LocalTime(showTimeMs, start);

  UseLinearFiltering();
  ClearFrame(0.65f);
  SetMaterialColor(0.03f, 0.03f, 0.03f);
  SetViewMatrix(0, 0, 0, 0, 0, 0);
  UseAdditiveBlend();

  // The title picture; DrawQuad puts the grey material back for the model.
  DrawQuad(12, 0, 0, 400, 0, 0, 0, 1, 1, 0.1f, 0.1f, 0.1f);

  const scene3::ModelAngles angles = scene3::ModelAnglesAt(t);
  SetWorldMatrix(50, -30, 100, angles.x, angles.y, 0);
  DrawMesh(4);

  bool flashDrawn = false;
  const float d = scene3::FlashLevel(t, &flashDrawn);
  if (flashDrawn) {
    UseAdditiveBlend();
    DrawQuad(18, 0, 0, 10, 0, 0, 0, 1, 0.25f, d, d, d);
  }
}
