#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace win {

Window::~Window() {
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Create(const WindowOptions& options, std::string* error) {
  if (const std::string problem = gpu::FrameProblem(options.frame); !problem.empty()) {
    *error = problem;
    return false;
  }
  frame_ = options.frame;
  // Without a display server to talk to (and no video driver asked for), say so before SDL probes.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("SDL_VIDEODRIVER") == nullptr) {
    *error = "no display (set DISPLAY or WAYLAND_DISPLAY); use --shots for a machine without one";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display (") + SDL_GetError() + "); start it on a desktop, or use --shots for a machine without one";
    return false;
  }
  videoInitialised_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL falls back to an invisible driver when no display answers: that is no display for us.
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    *error = "no display (set DISPLAY or WAYLAND_DISPLAY); use --shots for a machine without one";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  // A window of the frame's size, scaled down with its shape kept where the desktop is smaller.
  int width = static_cast<int>(frame_.width), height = static_cast<int>(frame_.height);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (width > usable.w || height > usable.h)) {
    const double scale = std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
    width = std::max(1, static_cast<int>(width * scale));
    height = std::max(1, static_cast<int>(height * scale));
  }
  window_ = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) {
    *error = std::string("cannot open a window (") + SDL_GetError() + "); try --window, or --shots without a display";
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    *error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() +
             "); install Mesa (libgl1-mesa-dri) or update the graphics driver";
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  SDL_GL_SetSwapInterval(1);
  SDL_ShowCursor(SDL_DISABLE);
  closeEvent_ = SDL_RegisterEvents(1);
  return true;
}

void Window::Show() {
  if (window_ == nullptr) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_ShowCursor(SDL_DISABLE);
}

bool Window::PumpOne() {
  SDL_Event e;
  if (SDL_PollEvent(&e) == 0) return false;
  if (e.type == SDL_QUIT) {
    quit_ = true;
  } else if (e.type == SDL_KEYDOWN) {
    if (e.key.keysym.sym == SDLK_ESCAPE) {
      // First step: ask the window to close.
      SDL_Event close{};
      close.type = closeEvent_;
      SDL_PushEvent(&close);
    }
    // No other key does anything.
  } else if (closeEvent_ != 0 && e.type == closeEvent_) {
    // Second step: the window goes away; third: the quit that ends the loop.
    if (!destroyed_ && window_ != nullptr) SDL_HideWindow(window_);
    destroyed_ = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    SDL_Event close{};
    close.type = closeEvent_;
    SDL_PushEvent(&close);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_ENTER) {
    SDL_ShowCursor(SDL_DISABLE);
  }
  return true;
}

gpu::PresentSink Window::Sink() {
  gpu::PresentSink sink;
  SDL_Window* w = window_;
  sink.drawableSize = [w](int* width, int* height) { SDL_GL_GetDrawableSize(w, width, height); };
  sink.swap = [w]() { SDL_GL_SwapWindow(w); };
  return sink;
}

}  // namespace win
