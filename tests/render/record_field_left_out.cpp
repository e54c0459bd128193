// Built only by the test ToolkitRecords.FieldLeftOutDoesNotBuild, which expects this file to fail: a
// quad whose tint leaves out blue would otherwise draw with blue 0 without a word.
#include "render/toolkit.h"

void DrawWithoutBlue(Toolkit& tk) {
  tk.DrawQuad({.slot = 0, .x = 0, .y = 0, .z = 100, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 1, .r = 1,
               .g = 1});
}
