// The frame the OpenGL device draws into, and its two ways out: into a window, and into memory.
//
// Every layout stores the frame top row first: screen row y is framebuffer row y, so GL window
// coordinates equal the device's screen coordinates (see gl_backend.cpp). Alpha is kept at 1.
//
// One sample per pixel: a colour and a 16-bit depth renderbuffer, drawn and read directly.
//
// N samples per pixel (2, 4 or 8): N sample layers, each a whole frame of colour and depth (the
// layers of two array textures, bound as one layered framebuffer). Each draw is one instanced draw
// of N instances, instance i drawn into layer i with the vertices shifted so that the layer's pixels
// are sampled at sample i's offset from the pixel centre instead of at the centre (the program's
// LAYERS variant); a clear clears every layer. Each layer is thus the picture sampled at one
// position, blending, depth test and everything left from earlier frames included. The picture is
// the average of the layers, made when it is read or presented. Where a primitive covers a whole
// pixel every layer holds the same colour, so flat areas keep their colours exactly; along edges
// the average is the covered fraction. The offsets are the usual positions of 2, 4 and 8 samples.
// Layers rather than OpenGL multisampling: the software rasteriser we test on offers 4 samples
// only, and layers give the same pixels on every OpenGL. They need a vertex stage that can choose
// the layer (ARB_shader_viewport_layer_array).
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

// Empty when the OpenGL context current on this thread can hold and draw `desc` (a frame FrameProblem
// accepts); otherwise why not.
std::string GlFrameProblem(const FrameDesc& desc);

// A copy of a frame's storage, the colour and depth of every sample layer, kept in OpenGL beside it.
class GlFrameStore {
 public:
  GlFrameStore() = default;
  ~GlFrameStore();
  GlFrameStore(const GlFrameStore&) = delete;
  GlFrameStore& operator=(const GlFrameStore&) = delete;
  const FrameDesc& Desc() const { return desc_; }
  size_t Bytes() const { return size_t{desc_.width} * desc_.height * desc_.samples * (4 + 2); }

 private:
  friend class GlFrame;
  FrameDesc desc_;
  GLuint color_ = 0, depth_ = 0;  // renderbuffers (one sample) or array textures (sample layers)
};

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

  // Binds the frame (every layer) for drawing and clearing.
  void Bind() {
    changed_ = true;
    if (bound_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    bound_ = true;
  }
  // Someone else bound a framebuffer: the next Bind binds this one again.
  void BindingLost() { bound_ = false; }

  // Averages the layers into the picture when something was drawn since the last time; true when it
  // did, having changed through `cache` the blend, depth, cull and polygon modes, the colour mask,
  // the viewport and scissor, the program and the vertex array.
  bool Resolve(GlCache& cache);
  // Copies the picture (resolved first by the caller) into the window's framebuffer of this size:
  // scaled with its shape kept, black bars around. Changes the colour mask through `cache`.
  void PresentTo(int windowWidth, int windowHeight, GlCache& cache);
  // The same for the picture as `filter` changes it: the picture is read into memory (RGBA, top row
  // first), handed to the filter, and what it made is presented; the frame itself is left untouched.
  // When the filter changed nothing the frame is presented as it is. Changes the texture of unit 0
  // through `cache`.
  void PresentFilteredTo(int windowWidth, int windowHeight, GlCache& cache, const PictureFilter& filter);
  // The picture (resolved first by the caller) as RGB bytes, top row first.
  std::vector<uint8_t> Read();
  // Queues a copy of the picture (resolved first by the caller) into the pixel-pack buffer bound by
  // the caller, as RGBA bytes, top row first; returns without waiting for it.
  void ReadIntoPackBuffer();
  // Copies the frame's storage into `store` (made anew), or puts a copy of a frame of the same
  // description back. Each changes the scissor through `cache`. False when OpenGL refused.
  bool SaveTo(GlFrameStore* store, GlCache& cache);
  bool RestoreFrom(const GlFrameStore& store, GlCache& cache);
  // The storage as bytes: every layer's colour (RGBA), then every layer's depth (16 bits), rows as
  // stored; and those bytes put back (false when their size is not this frame's or OpenGL refused).
  size_t StorageBytes() const { return size_t{desc_.width} * desc_.height * desc_.samples * (4 + 2); }
  std::vector<uint8_t> ReadStorage();
  bool WriteStorage(const std::vector<uint8_t>& bytes, GlCache& cache);

 private:
  GLuint PictureFbo() const { return desc_.samples == 1 ? drawFbo_ : resolveFbo_; }
  // Scales the picture of framebuffer `source` (the frame's size, top row first) into the window.
  void BlitToWindow(GLuint source, int windowWidth, int windowHeight, GlCache& cache);
  // Blits colour and depth of every layer from one storage to another of this frame's description.
  bool CopyStorage(GLuint fromColor, GLuint fromDepth, GLuint toColor, GLuint toDepth, GlCache& cache);

  FrameDesc desc_;
  GLuint drawFbo_ = 0;
  GLuint colorRb_ = 0, depthRb_ = 0;           // one sample
  GLuint colorLayers_ = 0, depthLayers_ = 0;   // sample layers (array textures)
  GLuint resolveFbo_ = 0, resolveRb_ = 0;      // the averaged picture
  GLuint resolveProgram_ = 0, emptyVao_ = 0;
  // The filtered picture of PresentFilteredTo: its bytes, and a texture of the frame's size to show them.
  std::vector<uint8_t> filtered_;
  GLuint filteredFbo_ = 0, filteredTexture_ = 0;
  uint32_t filteredWidth_ = 0, filteredHeight_ = 0;
  bool bound_ = false;  // the draw framebuffer is bound for drawing
  bool changed_ = true;
};

}  // namespace gpu
