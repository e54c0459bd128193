// The show's window: one borderless picture of the device's frame (800x600 by default), full screen on
// the desktop's own mode (the frame scaled with its shape kept) or in an ordinary window of the
// frame's size (scaled down to fit the desktop when it is larger). Created hidden and shown when the
// show starts loading, so the loading frames are on screen; the mouse cursor is never shown over it.
// Escape closes it in three steps: a close request, then the window is destroyed, then the quit that
// ends the loop. With controls on, it also reports a player's keys (keys.h), goes to and from full
// screen, and draws an overlay over the picture at each present (overlay.h).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/overlay.h"
#include "platform/window/keys.h"

struct SDL_Window;

namespace win {

struct WindowOptions {
  bool fullscreen = true;
  const char* title = "Tesvar_Team_Test_Brindle";
  gpu::FrameDesc frame;  // the frame the device on this window draws (size, samples per pixel)
  bool controls = false;  // report a player's keys (TakeKey); without, Escape is the only key
};

// What to draw over the picture at a present, for the window's size in pixels (empty: nothing).
using OverlaySource = std::function<std::vector<gpu::OverlayRect>(int width, int height)>;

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
  // Waits until an event is waiting or timeoutMs has passed, without taking it; true when one waits.
  bool WaitForEvent(int timeoutMs);
  bool QuitReceived() const { return quit_; }
  // The next of the player's keys handled by PumpOne (with controls on); false when none is left.
  bool TakeKey(KeyPress* key);
  // Closes the window as Escape does (the quit follows through PumpOne).
  void RequestClose();
  // Goes to or from full screen on the desktop's own mode; false with SDL's reason when it could not.
  bool SetFullScreen(bool on, std::string* error);
  bool FullScreen() const;
  // The refresh rate of the display the window is on, in frames a second (0 when unknown).
  int RefreshRate() const;
  // What Present draws over the picture from now on (none by default).
  void SetOverlay(OverlaySource overlay) { overlay_ = std::move(overlay); }
  // For the device on this window: the window's size, and a swap that draws the overlay first; the
  // picture goes through `filter` on its way to the window when one is given. Holds on to the window,
  // which must outlive the device.
  gpu::PresentSink Sink(gpu::PictureFilter filter = nullptr);
  // The size in pixels of what the window really shows, now: the one the window system gave it, which
  // is not always the one asked for (full screen may not be granted), and follows its later changes.
  void DrawableSize(int* width, int* height) const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInitialised_ = false;
  bool destroyed_ = false;
  bool quit_ = false;
  unsigned closeEvent_ = 0;
  gpu::FrameDesc frame_;
  bool controls_ = false;
  std::deque<KeyPress> keys_;
  OverlaySource overlay_;
};

}  // namespace win
