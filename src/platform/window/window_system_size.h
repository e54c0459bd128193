// The size of a window as the window system has it. On X, SDL reports the size it asked for: full
// screen on the desktop's mode is the screen's size even where nothing granted it (without a window
// manager the window keeps the size it was made with), and other sizes reach it only through events.
// Kept apart from window.cpp because the X headers define names (KeyPress, None...) the window uses.
#pragma once

struct SDL_Window;

namespace win {

// Sets the window's size in pixels as the X server has it; leaves both alone (and returns false) when
// the window is not an X window or the server did not answer.
bool WindowSystemSize(SDL_Window* window, int* width, int* height);

}  // namespace win
