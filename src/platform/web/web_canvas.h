// The picture in a browser: a WebGL 2 context on the page's canvas (emscripten's html5 API), which the
// device draws with as with a desktop OpenGL 3.3 context. The canvas holds one frame (800x600); the
// page scales it with CSS.
#pragma once

#include <string>

#include "platform/gpu/device.h"

namespace web {

class Canvas {
 public:
  Canvas() = default;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Makes the context on the canvas `selector` ("#canvas") current. False with a one-line reason when
  // the browser offers no WebGL 2.
  bool Create(const char* selector, std::string* error);
  // Where the device presents. While held, presenting draws nothing to the canvas (a run that renders
  // frames nobody sees), and the canvas keeps the picture it shows.
  // The picture goes through `filter` on its way to the page when one is given.
  gpu::PresentSink Sink(gpu::PictureFilter filter = nullptr);
  void HoldPresentation(bool hold) { held_ = hold; }

  // A loading frame drawn before the device exists: black, with a bar filled to `fraction` (0..1).
  void DrawProgressFrame(double fraction);

 private:
  int context_ = 0;
  bool held_ = false;
};

}  // namespace web
