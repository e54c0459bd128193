// The page the show runs in: its address, its title and messages, the user's input, the frame loop
// on requestAnimationFrame, full screen. What the page shows around the canvas is web/index.html's:
// it offers Module.setNotice(text) (a line over the canvas) and Module.showErrorLog(text) (the panel
// under it); without them the text goes to the console only.
#pragma once

#include <functional>
#include <string>

#include "platform/window/keys.h"

namespace web {

// The value of `name` in the page address's query (?name=value), and whether it is there at all.
bool QueryParameter(const char* name, std::string* value);

// Whether the viewer asked their system for reduced motion (the browser's prefers-reduced-motion).
bool PrefersReducedMotion();

void SetTitle(const std::string& title);
// A line of text over the canvas; empty hides it.
void SetNotice(const std::string& text);
// The error log, Latin-1 text with "\n" line ends: to the console and the panel under the canvas.
void ShowErrorLog(const std::string& latin1);

enum class Input {
  kStart,       // a click, or a key other than those below: the start gesture
  kEscape,      // Escape: stop the show
  kFullScreen,  // F or a double click: full screen
};
// Calls `handler` from inside the browser's event handler, so that it may start sound or full screen.
void OnInput(std::function<void(Input)> handler);

// The player's keys (named as the window names them): `handler` is asked first and says whether it took
// the key (then nothing else happens); a key it leaves acts as above. Held keys repeat (repeat true).
void OnPlayerKey(std::function<bool(win::Key key, bool repeat)> handler);
// The page's time bar along the bottom of the picture: shown while `shown` or while the pointer moves
// over the page, with the show time, the scene's number, the pause and the loop. A click or a drag on it
// calls `seek` with the place, 0 (the start) to 1 (the end).
void SetTimeBar(bool shown, int32_t ms, int32_t endMs, int scene, bool paused, bool looping);
void OnTimeBarSeek(std::function<void(double place)> seek);

// Calls `frame` once per display refresh (requestAnimationFrame) until it returns false.
void RunFrameLoop(std::function<bool()> frame);
// Calls `task` once, as soon as the browser has handled what is waiting (a zero-delay timeout).
void RunSoon(std::function<void()> task);

void RequestFullScreen();
void ExitFullScreen();

// Milliseconds of the page's monotonic clock.
double NowMs();

}  // namespace web
