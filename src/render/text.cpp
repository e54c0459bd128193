#include "render/toolkit.h"
#include "render/text_font.h"

void Toolkit::Draw3DText(float x, float y, float z, float rx, float ry, float rz, const char* text) {
  SetWorldMatrix(x, y, z, rx, ry, rz);
  // Centred on (x, y, z), visible from both sides, linearly filtered; not depth-tested (the font is
  // created without FontDepthTest).
  if (font_) font_->Render3DText(text, TextCentered | TextTwoSided | TextFiltered);
}
