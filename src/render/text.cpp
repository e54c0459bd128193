#include "render/toolkit.h"
#include "render/text_font.h"

void Toolkit::Draw3DText(const render::Text3D& t) {
  SetWorldMatrix({.x = t.x, .y = t.y, .z = t.z, .rx = t.rx, .ry = t.ry, .rz = t.rz});
  // Centred on (x, y, z), visible from both sides, linearly filtered; not depth-tested (the font is
  // created without FontDepthTest).
  if (font_) font_->Render3DText(t.text, TextCentered | TextTwoSided | TextFiltered);
}
