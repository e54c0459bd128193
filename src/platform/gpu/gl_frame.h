// The frame the OpenGL device draws into, and its two ways out: into a window, and into memory.
//
// Every layout stores the frame top row first: screen row y is framebuffer row y, so GL window
// coordinates equal the device's screen coordinates (see gl_backend.cpp). Alpha is kept at 1.
//
// One sample per pixel: a colour and a 16-bit depth renderbuffer, drawn and read directly.
//
// N samples per pixel (2, 4 or 8): N sample layers, each a whole frame of colour and depth (the
// layers of two array textures). Each draw and clear is carried out in every layer, with the
// vertices shifted so that the layer's pixels are sampled at that sample's offset from the pixel
// centre instead of at the centre: each layer is the picture sampled there, blending, depth test and
// everything left from earlier frames included. The picture is the average of the layers, made when
// it is read or presented. Where a primitive covers a whole pixel every layer holds the same colour,
// so flat areas keep their colours exactly; along edges the average is the covered fraction.
// The offsets are the usual positions of 2, 4 and 8 samples. Layers rather than OpenGL
// multisampling: the software rasteriser we test on offers 4 samples only, and layers give the same
// pixels on every OpenGL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gl_cache.h"

namespace gpu {

// Where a layer samples its pixels, from the pixel centre in pixels (x right, y down).
struct SampleOffset {
  float x = 0, y = 0;
};

// Empty when the OpenGL context current on this thread can hold `desc` (a frame FrameProblem
// accepts); otherwise why not.
std::string GlFrameProblem(const FrameDesc& desc);

class GlFrame {
 public:
  GlFrame() = default;
  ~GlFrame();
  GlFrame(const GlFrame&) = delete;
  GlFrame& operator=(const GlFrame&) = delete;

  // Makes the storage for `desc` (a frame FrameProblem accepts) on the current context, black with
  // depth 1. False with the reason when this OpenGL cannot hold it.
  bool Create(const FrameDesc& desc, GlCache& cache, std::string* error);

  const FrameDesc& Desc() const { return desc_; }
  uint32_t Layers() const { return desc_.samples; }
  SampleOffset Offset(uint32_t layer) const;

  // Binds layer `layer` for drawing and clearing.
  void BindLayer(uint32_t layer) {
    changed_ = true;
    if (bound_ == static_cast<int>(layer)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, layerFbos_[layer]);
    bound_ = static_cast<int>(layer);
  }

  // Averages the layers into the picture when something was drawn since the last time; true when it
  // did, having changed through `cache` the blend, depth, cull and polygon modes, the colour mask,
  // the viewport and scissor, the program and the vertex array.
  bool Resolve(GlCache& cache);
  // Copies the picture (resolved first by the caller) into the window's framebuffer of this size:
  // scaled with its shape kept, black bars around. Changes the colour mask through `cache`.
  void PresentTo(int windowWidth, int windowHeight, GlCache& cache);
  // The picture (resolved first by the caller) as RGB bytes, top row first.
  std::vector<uint8_t> Read();

 private:
  GLuint PictureFbo() const { return desc_.samples == 1 ? layerFbos_[0] : resolveFbo_; }

  FrameDesc desc_;
  std::vector<GLuint> layerFbos_;
  GLuint colorRb_ = 0, depthRb_ = 0;           // one sample
  GLuint colorLayers_ = 0, depthLayers_ = 0;   // sample layers (array textures)
  GLuint resolveFbo_ = 0, resolveRb_ = 0;      // the averaged picture
  GLuint resolveProgram_ = 0, emptyVao_ = 0;
  int bound_ = -1;  // layer bound for drawing, -1 when unknown
  bool changed_ = true;
};

}  // namespace gpu
