// An OpenGL 3.3 core context without any window, for tests, benchmarks and headless renders.
//
// Uses Mesa's surfaceless EGL platform: the context is made current with no surface, and all
// drawing goes into framebuffers of our own (the device's frame). Works without a display server
// and without a GPU (llvmpipe). Several may exist at once; they share one display, which stays
// initialised until the process ends.
#pragma once

#include <string>

class HeadlessGl {
 public:
  HeadlessGl() = default;
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  // Creates the context and makes it current on this thread. On failure says why in `error`.
  bool Create(std::string* error);
  // Makes this (created) context current on this thread again, e.g. after using another one.
  bool MakeCurrent();

 private:
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
};
