// The summed pass of additive layers (layer_fold.h) on OpenGL: one program and the draw that runs it.
#pragma once

#include <string>

#include "platform/gpu/gl_api.h"
#include "platform/gpu/layer_fold.h"

namespace gpu {

class GlLayerPass {
 public:
  // Layers one pass sums at most.
  static constexpr int kMaxLayers = 16;

  GlLayerPass() = default;
  ~GlLayerPass();
  GlLayerPass(const GlLayerPass&) = delete;
  GlLayerPass& operator=(const GlLayerPass&) = delete;

  // Compiles the program on first use; false (with the reason) when it cannot.
  bool Ready(std::string* error);
  // The program that sums `count` layers (2..kMaxLayers).
  GLuint Program(int count) const { return variants_[count].program; }
  GLuint Vao() const { return vao_; }
  // Sends the layers to Program(count) (bound by the caller, with its blend, texture on unit 0, sampler and
  // scissor) and draws one triangle over the viewport.
  void Draw(const FoldLayer* layers, int count);

 private:
  struct Variant {
    GLuint program = 0;
    GLint toQuad = -1, tex = -1, colour = -1;
  };
  Variant variants_[kMaxLayers + 1];
  GLuint vao_ = 0;
  bool failed_ = false;
};

}  // namespace gpu
