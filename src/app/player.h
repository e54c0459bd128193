// The player of a window with controls (--window, --controls): the keys viewers know from video
// players and sites, the pause, the scene loop and where each seek goes. The scenes are the chapters.
// It drives the show clock and asks for the picture of each seek through a callback; the frame loop
// (app/main.cpp) reads the clock, draws and carries out the window's own commands (full screen, quit).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/time_bar.h"
#include "platform/window/keys.h"

class ShowClock;

struct PlayerCommand {
  enum class Kind {
    kNone,
    kTogglePause,
    kSeekBy,            // amountMs from now
    kSeekTo,            // to amountMs
    kPreviousScene,     // the start of this scene, or of the one before in this scene's first second
    kNextScene,         // the start of the next scene (in the last, the end of the show)
    kToggleLoop,        // loop the scene playing
    kToggleMute,
    kToggleFullScreen,  // the window's
    kQuit,              // the window's: as Escape
  };
  Kind kind = Kind::kNone;
  int32_t amountMs = 0;
  bool operator==(const PlayerCommand&) const = default;
};

// Space pause, Left/Right -5/+5 s, Up/Down +60/-60 s, Page Up/Down the scene before/after, 0..9 that
// tenth of the show, Home its start, L loop, M mute, F full screen, Q quit.
PlayerCommand CommandForKey(win::Key key);
// Whether a key held down repeats the command: the seeks by a step do, the others act once.
bool RepeatsWhenHeld(const PlayerCommand& command);

// The scene playing at a show time (1..10): the last row of the timeline that starts at or before it.
int SceneAt(int32_t showTimeMs);

// Where a seeking command goes from nowMs, within 0..kShowEndMs; nothing for other commands.
std::optional<int32_t> SeekTarget(const PlayerCommand& command, int32_t nowMs);

// What a command or a frame made the player do.
struct PlayerStep {
  std::string said;     // one line for --verbose ("seek to 46234 ms (from 41234 ms)"); empty: nothing
  bool seeked = false;  // the clock moved to targetMs: the device holds the picture of the seek
  int32_t targetMs = 0;
};

class Player {
 public:
  // Asked for each seek, before the clock moves, with the target: leaves the device holding the
  // picture of the target time.
  using SeekPicture = std::function<void(int32_t targetMs)>;
  // How long the bar shows after a control (while paused it stays).
  static constexpr int64_t kBarShownMs = 2000;

  Player(ShowClock& clock, SeekPicture seekPicture);

  // Carries out a command at show time nowMs (the clock's reading of this frame); wallMs is the time
  // on any steady clock in ms, for the bar. Full screen and quit are the window's: they only show the
  // bar here.
  PlayerStep Apply(const PlayerCommand& command, int32_t nowMs, int64_t wallMs);
  // Before a frame at nowMs while playing: at the end of the looped scene, back to its start.
  PlayerStep WrapLoop(int32_t nowMs);
  // The bar at nowMs: while paused, and for kBarShownMs after the last control.
  std::optional<TimeBarView> Bar(int32_t nowMs, int64_t wallMs) const;

  bool Paused() const { return paused_; }
  bool Looping() const { return loopScene_ != 0; }

 private:
  PlayerStep Seek(int32_t targetMs, int32_t fromMs);

  ShowClock& clock_;
  SeekPicture seekPicture_;
  bool paused_ = false;
  bool muted_ = false;
  int loopScene_ = 0;                  // 0: no loop
  std::optional<int64_t> lastControlMs_;  // wall time of the last control
};
