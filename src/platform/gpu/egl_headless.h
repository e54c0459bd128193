// An OpenGL 3.3 core context without any window, for tests, benchmarks and headless renders.
//
// Uses Mesa's surfaceless EGL platform: the context is made current with no surface, and all
// drawing goes into framebuffers of our own (the device's frame). Works without a display server
// and without a GPU (llvmpipe). Several may exist at once; they share one display, which stays
// initialised until the process ends.
//
// The context is made for one frame (size and samples per pixel): Create checks that the context can
// hold it, and Frame() is what the device on it should be created with.
#pragma once

#include <string>

#include "platform/gpu/device.h"

class HeadlessGl {
 public:
  HeadlessGl() = default;
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  // Creates the context for `frame` (the show's 800x600, one sample, by default) and makes it current
  // on this thread. On failure says why in `error`: no context, a frame FrameProblem refuses, or one
  // larger than the context's framebuffers.
  bool Create(std::string* error) { return Create(gpu::FrameDesc{}, error); }
  bool Create(const gpu::FrameDesc& frame, std::string* error);
  // Makes this (created) context current on this thread again, e.g. after using another one.
  bool MakeCurrent();
  const gpu::FrameDesc& Frame() const { return frame_; }

 private:
  bool CreateContext(std::string* error);

  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  gpu::FrameDesc frame_;
};
