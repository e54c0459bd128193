#include "app/demo_app.h"
#include "render/text_font.h"

void DemoApp::Draw3DText(float x, float y, float z, float rx, float ry, float rz, const char* text) {
  SetWorldMatrix(x, y, z, rx, ry, rz);
  // Centred on (x, y, z), visible from both sides, linearly filtered; not depth-tested (the font is
  // created without FontDepthTest).
  if (font) font->Render3DText(text, TextCentered | TextTwoSided | TextFiltered);
}
