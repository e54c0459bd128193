// The show's window: one borderless picture of the device's frame (800x600 by default), full screen on
// the desktop's own mode (the frame scaled with its shape kept) or in an ordinary window of the
// frame's size (scaled down to fit the desktop when it is larger). Created hidden and shown when the
// show starts loading, so the loading frames are on screen; the mouse cursor is never shown over it.
// Escape closes it in three steps: a close request, then the window is destroyed, then the quit that
// ends the loop.
#pragma once

#include <string>

#include "platform/gpu/device.h"

struct SDL_Window;

namespace win {

struct WindowOptions {
  bool fullscreen = true;
  const char* title = "Tesvar_Team_Test_Brindle";
  gpu::FrameDesc frame;  // the frame the device on this window draws (size, samples per pixel)
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the hidden window with an OpenGL 3.3 core context made current and vsync requested.
  // False with a one-line reason (what is missing, what to try) when there is no display or no
  // context, or when the options ask for a frame FrameProblem refuses.
  bool Create(const WindowOptions& options, std::string* error);
  // The frame asked for at Create: what the device on this window is to be created with.
  const gpu::FrameDesc& Frame() const { return frame_; }
  void Show();
  // Takes and handles one waiting event; false when none was waiting.
  bool PumpOne();
  bool QuitReceived() const { return quit_; }
  gpu::PresentSink Sink();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInitialised_ = false;
  bool destroyed_ = false;
  bool quit_ = false;
  unsigned closeEvent_ = 0;
  gpu::FrameDesc frame_;
};

}  // namespace win
