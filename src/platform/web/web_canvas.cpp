#include "platform/web/web_canvas.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/gpu/web_gl_api.h"

namespace web {
namespace {

// The progress bar of the loading frames, in canvas pixels (800x600): centred, near the bottom.
constexpr int kBarWidth = 400, kBarHeight = 6, kBarBottom = 80;
constexpr float kBarTrack = 0.2f, kBarFill = 0.8f;  // grey levels

void ClearRect(int x, int y, int width, int height, float grey) {
  glScissor(x, y, width, height);
  glClearColor(grey, grey, grey, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

Canvas::~Canvas() {
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool Canvas::Create(const char* selector, std::string* error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // The device draws into its own frame; the canvas only receives it. A multisampled canvas could not
  // receive the copy.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
  if (context <= 0) {
    if (error) *error = "this browser offers no WebGL 2; try a recent Chrome, Firefox or Safari";
    return false;
  }
  context_ = static_cast<int>(context);
  emscripten_webgl_make_context_current(context);
  webgl::EnableDesktopExtensions();
  return true;
}

gpu::PresentSink Canvas::Sink(gpu::PictureFilter filter) {
  gpu::PresentSink sink;
  sink.filter = std::move(filter);
  sink.drawableSize = [this](int* width, int* height) {
    *width = *height = 0;
    if (!held_) emscripten_webgl_get_drawing_buffer_size(context_, width, height);
  };
  // The browser shows what was drawn once the page's script hands control back.
  sink.swap = [] {};
  return sink;
}

void Canvas::DrawProgressFrame(double fraction) {
  int width = 0, height = 0;
  emscripten_webgl_get_drawing_buffer_size(context_, &width, &height);
  const double f = std::clamp(fraction, 0.0, 1.0);
  const int x = (width - kBarWidth) / 2;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_SCISSOR_TEST);
  ClearRect(0, 0, width, height, 0.0f);
  ClearRect(x, kBarBottom, kBarWidth, kBarHeight, kBarTrack);
  ClearRect(x, kBarBottom, static_cast<int>(std::lround(kBarWidth * f)), kBarHeight, kBarFill);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
}

}  // namespace web
