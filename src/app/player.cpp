/*
 * Turns keys into commands and commands into changes of the show clock. CommandForKey makes the
 * command, Player::Apply carries it out, and SeekTarget works out where a seek lands before Seek
 * moves the picture and the clock. WrapLoop uses the same Seek to return to the start of a looped
 * scene. The pause, the looped scene and the time of the last control are kept in Player, and Bar
 * builds the time bar's view from them.
 */
#include "app/player.h"

#include <algorithm>

#include "app/show_clock.h"
#include "show/timeline.h"

namespace {

using Kind = PlayerCommand::Kind;

// Page Up this far into a scene goes to its own start; nearer its start, to the scene before.
constexpr int32_t kOwnStartAfterMs = 1000;

std::string Ms(int32_t ms) { return std::to_string(ms) + " ms"; }

}  // namespace

PlayerCommand CommandForKey(win::Key key) {
  using win::Key;
  // Relies on the digit keys being consecutive in win::Key.
  if (key >= Key::kDigit0 && key <= Key::kDigit9) {
    const int64_t tenth = static_cast<int>(key) - static_cast<int>(Key::kDigit0);
    // Multiplies before dividing, in 64 bits, so no precision is lost: in a show of 600000 ms, key
    // 3 gives 3 * 600000 / 10 = 180000.
    return {Kind::kSeekTo, static_cast<int32_t>(tenth * timeline::kShowEndMs / 10)};
  }
  switch (key) {
    case Key::kSpace: return {Kind::kTogglePause};
    case Key::kLeft: return {Kind::kSeekBy, -5000};
    case Key::kRight: return {Kind::kSeekBy, 5000};
    case Key::kUp: return {Kind::kSeekBy, 60000};
    case Key::kDown: return {Kind::kSeekBy, -60000};
    case Key::kPageUp: return {Kind::kPreviousScene};
    case Key::kPageDown: return {Kind::kNextScene};
    case Key::kHome: return {Kind::kSeekTo, 0};
    case Key::kL: return {Kind::kToggleLoop};
    case Key::kM: return {Kind::kToggleMute};
    case Key::kF: return {Kind::kToggleFullScreen};
    case Key::kQ: return {Kind::kQuit};
    default: return {};
  }
}

// A held toggle would flip back and forth with each repeat.
bool RepeatsWhenHeld(const PlayerCommand& command) { return command.kind == Kind::kSeekBy; }

// Needs the rows in order of their start, as the last match wins. A time before the first start
// gives the first row's scene.
int SceneAt(int32_t showTimeMs) {
  int scene = timeline::kScenes.front().scene;
  for (const timeline::SceneWindow& row : timeline::kScenes) {
    if (row.start <= showTimeMs) scene = row.scene;
  }
  return scene;
}

// The sum is made in 64 bits and clamped at the end: Left at 3000 ms gives -2000 and lands on 0.
std::optional<int32_t> SeekTarget(const PlayerCommand& command, int32_t nowMs) {
  const int scene = SceneAt(nowMs);
  int64_t target = 0;
  switch (command.kind) {
    case Kind::kSeekBy: target = int64_t{nowMs} + command.amountMs; break;
    case Kind::kSeekTo: target = command.amountMs; break;
    case Kind::kPreviousScene: {
      const int32_t start = timeline::Row(scene).start;
      // For a scene that starts at 40000, 41001 goes back to 40000, while 41000 and earlier go to
      // the scene before. Scene 1 has none before it, so it restarts.
      target = nowMs - start > kOwnStartAfterMs || scene == 1 ? start : timeline::Row(scene - 1).start;
      break;
    }
    case Kind::kNextScene:
      target = scene < static_cast<int>(timeline::kScenes.size()) ? timeline::Row(scene + 1).start : timeline::kShowEndMs;
      break;
    default: return std::nullopt;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(target, 0, timeline::kShowEndMs));
}

Player::Player(ShowClock& clock, SeekPicture seekPicture) : clock_(clock), seekPicture_(std::move(seekPicture)) {}

PlayerStep Player::Seek(int32_t targetMs, int32_t fromMs) {
  if (seekPicture_) seekPicture_(targetMs);
  clock_.SeekTo(targetMs);
  // The loop follows the seek into the scene it lands in.
  if (loopScene_ != 0) loopScene_ = SceneAt(targetMs);
  return {"seek to " + Ms(targetMs) + " (from " + Ms(fromMs) + ")", true, targetMs};
}

PlayerStep Player::Apply(const PlayerCommand& command, int32_t nowMs, int64_t wallMs) {
  // Returns before the time is noted, so a key without a command does not bring up the bar.
  if (command.kind == Kind::kNone) return {};
  lastControlMs_ = wallMs;
  if (command.kind == Kind::kToggleFullScreen || command.kind == Kind::kQuit) return {};
  // Seeks are dealt with here, so the switch below handles just the toggles. A seek leaves paused_
  // as it is.
  if (const std::optional<int32_t> target = SeekTarget(command, nowMs)) return Seek(*target, nowMs);
  switch (command.kind) {
    case Kind::kTogglePause:
      paused_ = !paused_;
      clock_.Pause(paused_);
      return {(paused_ ? "paused at " : "playing from ") + Ms(nowMs)};
    case Kind::kToggleLoop: {
      if (loopScene_ != 0) {
        loopScene_ = 0;
        return {"loop off"};
      }
      loopScene_ = SceneAt(nowMs);
      const timeline::SceneWindow& row = timeline::Row(loopScene_);
      return {"loop scene " + std::to_string(loopScene_) + " (" + std::to_string(row.start) + " to " + Ms(row.end) + ")"};
    }
    case Kind::kToggleMute:
      // Started with --mute the show has no sound at all: nothing to mute or unmute.
      if (!clock_.PlaysSoundtrack()) return {"no sound to mute: the show plays without it (--mute)"};
      muted_ = !muted_;
      clock_.SetMuted(muted_);
      return {muted_ ? "muted" : "sound on"};
    default: return {};
  }
}

PlayerStep Player::WrapLoop(int32_t nowMs) {
  if (loopScene_ == 0 || paused_) return {};
  const timeline::SceneWindow& row = timeline::Row(loopScene_);
  // The scene's end is exclusive: a frame exactly at row.end already wraps.
  if (nowMs < row.end) return {};
  PlayerStep step = Seek(row.start, nowMs);
  // Replaces just the message; seeked and targetMs from Seek stay, so the caller treats the wrap
  // as any other seek.
  step.said = "loop: back to " + Ms(row.start);
  return step;
}

std::optional<TimeBarView> Player::Bar(int32_t nowMs, int64_t wallMs) const {
  // lastControlMs_ is empty until the first control, so the bar starts hidden. After a control at
  // 10000 it shows up to 11999 and is gone at 12000, unless paused.
  if (!paused_ && (!lastControlMs_ || wallMs - *lastControlMs_ >= kBarShownMs)) return std::nullopt;
  TimeBarView view;
  view.showTimeMs = nowMs;
  view.scene = SceneAt(nowMs);
  view.paused = paused_;
  if (loopScene_ != 0) {
    view.looping = true;
    view.loopStartMs = timeline::Row(loopScene_).start;
    view.loopEndMs = timeline::Row(loopScene_).end;
  }
  return view;
}
