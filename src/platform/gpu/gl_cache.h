// OpenGL state as the device last set it, so a value is only sent when it changes.
//
// Whoever changes one of these values keeps the cache truthful by going through it; code that changes
// one behind its back must reset the field to its "unknown" value.
#pragma once

#include <cstdint>

#include "platform/gpu/gl_api.h"

namespace gpu {

struct GlCache {
  int blend = -1;
  GLenum blendSrc = 0, blendDst = 0, blendEquation = 0;
  int colorMask = -1;
  int depthTest = -1, depthMask = -1, depthClamp = -1;
  GLenum depthFunc = 0;
  int cull = -1;
  GLenum cullFace = 0, polygonMode = 0;
  GLint viewport[4] = {-1, -1, -1, -1};
  GLint scissor[4] = {-1, -1, -1, -1};
  float depthRange[2] = {-1, -1};
  GLuint program = ~0u, vao = ~0u, texture = ~0u, sampler = ~0u;
  // What was actually sent, for the device's counters: state-setting calls (programs included) and
  // program binds.
  uint64_t stateChanges = 0, programBinds = 0;

  void Toggle(GLenum cap, bool on, int& cached) {
    if (cached == static_cast<int>(on)) return;
    cached = on;
    ++stateChanges;
    if (on) {
      glEnable(cap);
    } else {
      glDisable(cap);
    }
  }
  void SetColorMask(int mask) {  // bits 1 red, 2 green, 4 blue, 8 alpha
    if (colorMask == mask) return;
    colorMask = mask;
    ++stateChanges;
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
  }
  void SetDepthMask(bool on) {
    if (depthMask == static_cast<int>(on)) return;
    depthMask = on;
    ++stateChanges;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void SetPolygonMode(GLenum mode) {
    if (polygonMode == mode) return;
    ++stateChanges;
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode = mode);
  }
  void SetViewport(GLint x, GLint y, GLint w, GLint h) {
    if (viewport[0] == x && viewport[1] == y && viewport[2] == w && viewport[3] == h) return;
    viewport[0] = x, viewport[1] = y, viewport[2] = w, viewport[3] = h;
    ++stateChanges;
    glViewport(x, y, w, h);
  }
  void SetScissor(GLint x, GLint y, GLint w, GLint h) {
    if (scissor[0] == x && scissor[1] == y && scissor[2] == w && scissor[3] == h) return;
    scissor[0] = x, scissor[1] = y, scissor[2] = w, scissor[3] = h;
    ++stateChanges;
    glScissor(x, y, w, h);
  }
  void UseProgram(GLuint p) {
    if (program == p) return;
    ++stateChanges;
    ++programBinds;
    glUseProgram(program = p);
  }
  void BindVao(GLuint v) {
    if (vao == v) return;
    ++stateChanges;
    glBindVertexArray(vao = v);
  }
  void BindTexture(GLuint t) {
    if (texture == t) return;
    ++stateChanges;
    glBindTexture(GL_TEXTURE_2D, texture = t);
  }
  void BindSampler(GLuint s) {
    if (sampler == s) return;
    ++stateChanges;
    glBindSampler(0, sampler = s);
  }
};

}  // namespace gpu
