/*
 * Paints flat coloured rectangles onto the default framebuffer without shader or vertices: each
 * one is a colour clear confined by the scissor box. DrawOverlay reads the GL state it is about to
 * change, clears the rectangles in list order, so later ones cover earlier ones, then puts that
 * state back for the caller.
 */
#include <algorithm>

#include "platform/gpu/gl_api.h"
#include "platform/gpu/overlay.h"

namespace gpu {

void DrawOverlay(const std::vector<OverlayRect>& rects, int windowWidth, int windowHeight) {
  if (rects.empty() || windowWidth <= 0 || windowHeight <= 0) return;
  GLint framebuffer = 0, scissorBox[4] = {}, colorMask[4] = {};
  GLfloat clearColor[4] = {};
  const GLboolean scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
  glGetIntegerv(GL_COLOR_WRITEMASK, colorMask);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glEnable(GL_SCISSOR_TEST);
  // glClear obeys the colour mask, so a channel the caller had masked off would keep its old
  // pixels.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  for (const OverlayRect& r : rects) {
    const int left = std::max(r.x, 0), right = std::min(r.x + r.width, windowWidth);
    const int top = std::max(r.y, 0), bottom = std::min(r.y + r.height, windowHeight);
    if (left >= right || top >= bottom) continue;
    // In a 600-row window, top 10 and bottom 30 give a box that starts at row 570.
    glScissor(left, windowHeight - bottom, right - left, bottom - top);  // OpenGL counts rows from the bottom
    glClearColor(static_cast<GLfloat>((r.rgb >> 16) & 0xFF) / 255.0f, static_cast<GLfloat>((r.rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<GLfloat>(r.rgb & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  glColorMask(static_cast<GLboolean>(colorMask[0]), static_cast<GLboolean>(colorMask[1]),
              static_cast<GLboolean>(colorMask[2]), static_cast<GLboolean>(colorMask[3]));
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  if (!scissorTest) glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

}  // namespace gpu
