/*
 * Opens an SDL window with an OpenGL 3.3 core context, sorts its events and gives the device a
 * place to present. Create comes first and leaves the window hidden until Show. The caller then
 * drains events with PumpOne, which queues the player's keys for TakeKey. Closing travels through
 * the same event queue: RequestClose posts a private event, PumpOne answers it by hiding the
 * window and posting SDL_QUIT, and that in turn sets quit_.
 */
#include "platform/window/window.h"
#include "platform/window/window_system_size.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace win {
namespace {

// The player's key on an SDL key code (the symbol on the key in the user's layout); false for others.
bool PlayerKey(SDL_Keycode sym, Key* key) {
  // SDL's digit codes and those of Key both run consecutively, so SDLK_7 becomes kDigit0 + 7,
  // which is kDigit7.
  if (sym >= SDLK_0 && sym <= SDLK_9) {
    *key = static_cast<Key>(static_cast<int>(Key::kDigit0) + (sym - SDLK_0));
    return true;
  }
  switch (sym) {
    case SDLK_SPACE: *key = Key::kSpace; return true;
    case SDLK_LEFT: *key = Key::kLeft; return true;
    case SDLK_RIGHT: *key = Key::kRight; return true;
    case SDLK_UP: *key = Key::kUp; return true;
    case SDLK_DOWN: *key = Key::kDown; return true;
    case SDLK_PAGEUP: *key = Key::kPageUp; return true;
    case SDLK_PAGEDOWN: *key = Key::kPageDown; return true;
    case SDLK_HOME: *key = Key::kHome; return true;
    case SDLK_l: *key = Key::kL; return true;
    case SDLK_m: *key = Key::kM; return true;
    case SDLK_f: *key = Key::kF; return true;
    case SDLK_q: *key = Key::kQ; return true;
    default: return false;
  }
}

}  // namespace

void Window::DrawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(window_, width, height);
  // On X, SDL reports the size it asked for (see window_system_size.h); the X server knows better.
  WindowSystemSize(window_, width, height);
}

// Create can fail halfway, so each part is released only if it came to exist, in the reverse order
// of its making: the context before its window, the video subsystem last.
Window::~Window() {
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// `error` must not be null. After a failure the parts already made stay in the members, for the
// destructor to release.
bool Window::Create(const WindowOptions& options, std::string* error) {
  if (const std::string problem = gpu::FrameProblem(options.frame); !problem.empty()) {
    *error = problem;
    return false;
  }
  frame_ = options.frame;
  controls_ = options.controls;
  // Without a display server to talk to (and no video driver asked for), say so before SDL probes.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("SDL_VIDEODRIVER") == nullptr) {
    *error = "no display (set DISPLAY or WAYLAND_DISPLAY); on a machine without one, make a video with --capture show.mp4 or pictures with --shots";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display (") + SDL_GetError() + "); start it on a desktop, or make a video with --capture show.mp4 or pictures with --shots";
    return false;
  }
  // Set before the driver check below, so that a failure there still shuts the subsystem down in
  // the destructor.
  videoInitialised_ = true;
  // SDL_VIDEODRIVER=dummy passes the environment test above, which looks only at whether the
  // variable exists, and is turned away here.
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL falls back to an invisible driver when no display answers: that is no display for us.
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    *error = "no display (set DISPLAY or WAYLAND_DISPLAY); on a machine without one, make a video with --capture show.mp4 or pictures with --shots";
    return false;
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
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
    // The smaller ratio makes both sides fit: an 800x600 frame on a usable 1024x450 gets min(1.28,
    // 0.75) = 0.75 and so a 600x450 window. The lower bound of 1 below keeps truncation from
    // giving an empty side.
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
  // The swap interval applies to the current context, so this comes first. An interval of 1 waits
  // for the display's refresh; its result is not checked, so a driver that refuses it does not
  // make Create fail.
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

// Handles one event at most. False means the queue was empty; an event that is ignored still gives
// true, so a caller can loop until false.
bool Window::PumpOne() {
  SDL_Event e;
  if (SDL_PollEvent(&e) == 0) return false;
  if (e.type == SDL_QUIT) {
    quit_ = true;
  } else if (e.type == SDL_KEYDOWN) {
    Key key{};
    if (e.key.keysym.sym == SDLK_ESCAPE) {
      // Escape is tested before controls_, so it closes the window with or without the player's
      // keys.
      RequestClose();
    } else if (controls_ && PlayerKey(e.key.keysym.sym, &key)) {
      keys_.push_back(KeyPress{key, e.key.repeat != 0});
    }
    // Without controls no other key does anything.
  } else if (closeEvent_ != 0 && e.type == closeEvent_) {
    // Second step: the window goes away; third: the quit that ends the loop.
    if (!destroyed_ && window_ != nullptr) SDL_HideWindow(window_);
    // The window is merely hidden at this point: window_ and context_ stay valid until the
    // destructor, so drawing between this event and the quit still has a context.
    destroyed_ = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    RequestClose();
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_ENTER) {
    SDL_ShowCursor(SDL_DISABLE);
  }
  return true;
}

// With a null event SDL leaves what arrived in the queue, where PumpOne finds it. False when the
// time runs out first.
bool Window::WaitForEvent(int timeoutMs) { return SDL_WaitEventTimeout(nullptr, timeoutMs) == 1; }

// Hands out the keys in the order they were pressed; `*key` is left alone when none is waiting.
bool Window::TakeKey(KeyPress* key) {
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

void Window::RequestClose() {
  // First step: ask the window to close.
  SDL_Event close{};
  close.type = closeEvent_;
  SDL_PushEvent(&close);
}

bool Window::SetFullScreen(bool on, std::string* error) {
  if (window_ == nullptr || SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    *error = std::string("the window cannot go ") + (on ? "full screen" : "back from full screen") + " (" +
             SDL_GetError() + ")";
    return false;
  }
  return true;
}

// SDL_WINDOW_FULLSCREEN_DESKTOP is made of two bits, one of them shared with SDL's ordinary full
// screen, so the masked value is compared whole instead of being tested for non-zero.
bool Window::FullScreen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// 0 stands for an unknown rate, which SDL may report itself too, so check before dividing by it.
int Window::RefreshRate() const {
  SDL_DisplayMode mode;
  if (window_ == nullptr || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// Both callbacks keep `this`, so the window must outlive the sink and stay at its address.
gpu::PresentSink Window::Sink(gpu::PictureFilter filter) {
  gpu::PresentSink sink;
  sink.filter = std::move(filter);
  sink.drawableSize = [this](int* width, int* height) { DrawableSize(width, height); };
  sink.swap = [this]() {
    // The overlay goes on last before the swap, with the size asked anew each time so that it
    // follows a resized window.
    if (overlay_) {
      int width = 0, height = 0;
      DrawableSize(&width, &height);
      gpu::DrawOverlay(overlay_(width, height), width, height);
    }
    SDL_GL_SwapWindow(window_);
  };
  return sink;
}

}  // namespace win
