// The player of a window with controls: what each key does, where each seek goes, and what a session of
// keys makes the clock and the picture do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player.h"
#include "app/show_clock.h"

namespace {

using Kind = PlayerCommand::Kind;
using win::Key;

// Checks the path from a key press to what the window does. CommandForKey turns a key into a
// command, SceneAt and SeekTarget work out scenes and targets from a show time, and Player::Apply
// acts on the command through the clock and a picture callback. The tests of Player pass in the
// show time, and for Apply and Bar a second running time in ms that decides how long the bar stays
// up. RecordingClock and the callback write to one log, so the order of their calls can be
// checked. WrapLoop is tried with single frame times, and no test here waits on real time.
TEST(Player, EachKeyHasItsCommand) {
  struct Case {
    // The digits divide the show's 203070 ms into tenths: digit 5 goes to 5 x 20307 = 101535, and
    // digit 0 shares its target with Home.
    Key key;
    PlayerCommand command;
    bool repeats;  // held down
  } cases[] = {
      {Key::kSpace, {Kind::kTogglePause}, false},
      {Key::kLeft, {Kind::kSeekBy, -5000}, true},
      {Key::kRight, {Kind::kSeekBy, 5000}, true},
      {Key::kUp, {Kind::kSeekBy, 60000}, true},
      {Key::kDown, {Kind::kSeekBy, -60000}, true},
      {Key::kPageUp, {Kind::kPreviousScene}, false},
      {Key::kPageDown, {Kind::kNextScene}, false},
      {Key::kHome, {Kind::kSeekTo, 0}, false},
      {Key::kDigit0, {Kind::kSeekTo, 0}, false},
      {Key::kDigit1, {Kind::kSeekTo, 20307}, false},
      {Key::kDigit2, {Kind::kSeekTo, 40614}, false},
      {Key::kDigit3, {Kind::kSeekTo, 60921}, false},
      {Key::kDigit4, {Kind::kSeekTo, 81228}, false},
      {Key::kDigit5, {Kind::kSeekTo, 101535}, false},
      {Key::kDigit6, {Kind::kSeekTo, 121842}, false},
      {Key::kDigit7, {Kind::kSeekTo, 142149}, false},
      {Key::kDigit8, {Kind::kSeekTo, 162456}, false},
      {Key::kDigit9, {Kind::kSeekTo, 182763}, false},
      {Key::kL, {Kind::kToggleLoop}, false},
      {Key::kM, {Kind::kToggleMute}, false},
      {Key::kF, {Kind::kToggleFullScreen}, false},
      {Key::kQ, {Kind::kQuit}, false},
  };
  for (const Case& c : cases) {
    const PlayerCommand command = CommandForKey(c.key);
    EXPECT_EQ(command, c.command) << "key " << static_cast<int>(c.key);
    // Repeating is asked of the command, not the key. Of the seeks only the relative ones repeat:
    // going to a fixed place again would change nothing, and held scene keys would race through
    // the show.
    EXPECT_EQ(RepeatsWhenHeld(command), c.repeats) << "key " << static_cast<int>(c.key);
  }
}

// A start belongs to its own scene: 30999 is still scene 3, 31000 is scene 4. Scene 6 starts at
// 85900 while scene 5 runs on to 87900, and there the later start wins. The very end, 203070,
// still counts as scene 10.
TEST(Player, TheScenePlayingIsTheLastToHaveStarted) {
  struct Case {
    int32_t ms;
    int scene;
  } cases[] = {{0, 1},      {10999, 1},  {11000, 2},  {30999, 3},  {31000, 4},   {85899, 5},
               {85900, 6},  {87900, 6},  {100100, 7}, {149950, 9}, {170969, 9},  {203070, 10}};
  for (const Case& c : cases) EXPECT_EQ(SceneAt(c.ms), c.scene) << c.ms;
}

// Relative seeks are clamped to the show: 3000 - 5000 gives 0, and 180000 + 60000 gives 203070.
// Going back depends on how far into the scene the time is: up to and including 1000 ms it takes
// the scene before, so from 32000 it goes to 23000 but from 32001 to 31000. At 86000 scene 6 is
// only 100 ms old, so it goes to scene 5's start, 70900.
TEST(Player, SeeksGoWhereViewersExpect) {
  struct Case {
    const char* what;
    PlayerCommand command;
    int32_t nowMs;
    int32_t target;
  } cases[] = {
      {"+5 s", {Kind::kSeekBy, 5000}, 41234, 46234},
      {"-5 s", {Kind::kSeekBy, -5000}, 41234, 36234},
      {"-5 s near the start stops at 0", {Kind::kSeekBy, -5000}, 3000, 0},
      {"+60 s near the end stops at the end", {Kind::kSeekBy, 60000}, 180000, 203070},
      {"-60 s", {Kind::kSeekBy, -60000}, 100000, 40000},
      {"a tenth", {Kind::kSeekTo, 101535}, 5000, 101535},
      {"the next scene", {Kind::kNextScene}, 41234, 70900},
      {"the next scene from the start of one", {Kind::kNextScene}, 31000, 70900},
      {"the next scene where 5 and 6 overlap", {Kind::kNextScene}, 86000, 100100},
      {"the next scene before the overlap", {Kind::kNextScene}, 80000, 85900},
      {"the next scene from the last: the end", {Kind::kNextScene}, 190000, 203070},
      {"back to this scene's start", {Kind::kPreviousScene}, 41234, 31000},
      {"within its first second: the scene before", {Kind::kPreviousScene}, 31500, 23000},
      {"a second in: still the scene before", {Kind::kPreviousScene}, 32000, 23000},
      {"just past a second: its own start", {Kind::kPreviousScene}, 32001, 31000},
      {"at a scene's start: the scene before", {Kind::kPreviousScene}, 31000, 23000},
      {"in the overlap, back from scene 6", {Kind::kPreviousScene}, 86000, 70900},
      {"the first scene has nothing before", {Kind::kPreviousScene}, 500, 0},
  };
  for (const Case& c : cases) {
    const std::optional<int32_t> target = SeekTarget(c.command, c.nowMs);
    // Has to be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(target.has_value()) << c.what;
    EXPECT_EQ(*target, c.target) << c.what;
  }
  // Commands that are not seeks give no target at all; 0 could not stand for that, as it is a real
  // target.
  for (Kind kind : {Kind::kNone, Kind::kTogglePause, Kind::kToggleLoop, Kind::kToggleMute, Kind::kToggleFullScreen, Kind::kQuit})
    EXPECT_FALSE(SeekTarget({kind}, 41234).has_value()) << static_cast<int>(kind);
}

// A clock that writes down what the player asked of it, in one log with the pictures asked for.
class RecordingClock final : public ShowClock {
 public:
  // The log belongs to the test and must outlive the clock, which keeps only the pointer.
  explicit RecordingClock(std::vector<std::string>* log, bool sound = true) : log_(log), sound_(sound) {}
  bool PlaysSoundtrack() const override { return sound_; }
  void Start(std::vector<uint8_t>) override {}
  // Stays at 0 because the tests hand the time to the player; an expected time such as 41234 can
  // only come from those arguments.
  int32_t GetShowTime() override { return 0; }
  void Pause(bool paused) override { log_->push_back(paused ? "clock pause" : "clock resume"); }
  void SeekTo(int32_t ms) override { log_->push_back("clock " + std::to_string(ms)); }
  void SetMuted(bool muted) override { log_->push_back(muted ? "clock mute" : "clock unmute"); }

 private:
  std::vector<std::string>* log_;
  bool sound_;
};

TEST(Player, ASessionOfKeysDrivesTheClockAndAsksForThePictures) {
  std::vector<std::string> log;
  RecordingClock clock(&log);
  Player player(clock, [&log](int32_t ms) { log.push_back("picture " + std::to_string(ms)); });
  struct Step {
    Key key;
    int32_t nowMs;  // the clock's reading at the key
    const char* said;
    // For a seek the picture is asked for before the clock moves, and the comparison of the whole
    // log holds the player to that order.
    std::vector<std::string> log;  // what the clock and the picture were asked, in order
    bool paused;
    int32_t loopStartMs;  // the looped scene's start; -1: no loop
  } steps[] = {
      {Key::kSpace, 41234, "paused at 41234 ms", {"clock pause"}, true, -1},
      {Key::kRight, 41234, "seek to 46234 ms (from 41234 ms)", {"picture 46234", "clock 46234"}, true, -1},
      {Key::kSpace, 46234, "playing from 46234 ms", {"clock resume"}, false, -1},
      {Key::kL, 47000, "loop scene 4 (31000 to 70900 ms)", {}, false, 31000},
      // A seek takes the loop to the scene it lands in.
      {Key::kDigit1, 47100, "seek to 20307 ms (from 47100 ms)", {"picture 20307", "clock 20307"}, false, 11000},
      {Key::kM, 20500, "muted", {"clock mute"}, false, 11000},
      {Key::kM, 20600, "sound on", {"clock unmute"}, false, 11000},
      {Key::kPageDown, 20700, "seek to 23000 ms (from 20700 ms)", {"picture 23000", "clock 23000"}, false, 23000},
      {Key::kL, 24000, "loop off", {}, false, -1},
      {Key::kHome, 24100, "seek to 0 ms (from 24100 ms)", {"picture 0", "clock 0"}, false, -1},
      {Key::kF, 100, "", {}, false, -1},  // the window's
      {Key::kQ, 200, "", {}, false, -1},  // the window's
  };
  // One player goes through all the steps, so pause, mute and loop carry over and the rows cannot
  // be reordered. The loop set on scene 4 moves to scene 2 (start 11000) with digit 1 and to scene
  // 3 (23000) with Page Down, until the second L ends it.
  for (const Step& s : steps) {
    log.clear();
    const PlayerStep step = player.Apply(CommandForKey(s.key), s.nowMs, 0);
    EXPECT_EQ(step.said, s.said);
    EXPECT_EQ(log, s.log) << s.said;
    // rfind with position 0 tests for a prefix. The empty check comes first because front() on an
    // empty vector is undefined, and F, Q and L leave the log empty.
    EXPECT_EQ(step.seeked, !s.log.empty() && s.log.front().rfind("picture", 0) == 0) << s.said;
    EXPECT_EQ(player.Paused(), s.paused) << s.said;
    EXPECT_EQ(player.Looping(), s.loopStartMs >= 0) << s.said;
    // Asked at the same running time, 0, as the control, so the bar is up even when the show is
    // not paused.
    const std::optional<TimeBarView> bar = player.Bar(s.nowMs, 0);
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->looping ? bar->loopStartMs : -1, s.loopStartMs) << s.said;
  }
}

// Started with --mute the clock plays no sound: M says so and asks the clock nothing.
TEST(Player, MuteWithoutSoundSaysSo) {
  std::vector<std::string> log;
  RecordingClock clock(&log, false);
  Player player(clock, [](int32_t) {});
  // Pressed twice, so that a mute state flipped unseen by the first press would show in the second
  // message.
  for (int i = 0; i < 2; ++i) {
    const PlayerStep step = player.Apply(CommandForKey(Key::kM), 5000, 0);
    EXPECT_EQ(step.said, "no sound to mute: the show plays without it (--mute)");
  }
  EXPECT_TRUE(log.empty());
}

TEST(Player, TheLoopGoesBackToTheScenesStartAtItsEnd) {
  struct Case {
    int32_t loopedAt;  // L pressed here
    int32_t frameMs;   // a frame while playing
    int32_t backTo;    // -1: no wrap
  } cases[] = {
      {20307, 22999, -1},       // scene 2, before its end
      {20307, 23000, 11000},    // at its end
      {20307, 23040, 11000},    // a frame past it
      {86000, 100100, 85900},   // scene 6 (overlapping scene 5)
      {72000, 87900, 70900},    // scene 5 ends inside scene 6
      {190000, 203070, 170970}, // the last scene, before the end of the show ends it
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    RecordingClock clock(&log);
    Player player(clock, [&log](int32_t ms) { log.push_back("picture " + std::to_string(ms)); });
    // The loop is fixed to the scene playing at this time. Looped at 72000 it is scene 5, which
    // wraps at 87900 to 70900 although SceneAt already names scene 6 there.
    player.Apply({Kind::kToggleLoop}, c.loopedAt, 0);
    const PlayerStep step = player.WrapLoop(c.frameMs);
    if (c.backTo < 0) {
      EXPECT_FALSE(step.seeked) << c.loopedAt << " " << c.frameMs;
      EXPECT_TRUE(log.empty());
      // A frame before the end leaves nothing more to check; the lines below expect a seek.
      continue;
    }
    EXPECT_TRUE(step.seeked);
    EXPECT_EQ(step.targetMs, c.backTo);
    EXPECT_EQ(step.said, "loop: back to " + std::to_string(c.backTo) + " ms");
    EXPECT_EQ(log, (std::vector<std::string>{"picture " + std::to_string(c.backTo), "clock " + std::to_string(c.backTo)}));
  }
  // Without the loop, or paused, the end of a scene is no reason to move.
  std::vector<std::string> log;
  RecordingClock clock(&log);
  // No picture callback is needed, as nothing below leads to a seek.
  Player player(clock, nullptr);
  EXPECT_FALSE(player.WrapLoop(23000).seeked);
  player.Apply({Kind::kToggleLoop}, 20307, 0);
  player.Apply({Kind::kTogglePause}, 20400, 0);
  // Scene 2 is looped and ends at 23000, where the table above wraps to 11000; only the pause
  // holds it back here.
  EXPECT_FALSE(player.WrapLoop(23000).seeked);
}

TEST(Player, TheBarShowsForTwoSecondsAfterAControlAndWhilePaused) {
  std::vector<std::string> log;
  RecordingClock clock(&log);
  Player player(clock, nullptr);
  EXPECT_FALSE(player.Bar(41234, 0).has_value()) << "no control yet";
  player.Apply({Kind::kToggleLoop}, 41234, 10000);
  // The control came at running time 10000, so the bar lasts until just before 12000: 11999 still
  // shows it, 12000 does not. The show time, 41300, plays no part in that.
  std::optional<TimeBarView> bar = player.Bar(41300, 11999);
  ASSERT_TRUE(bar.has_value());
  EXPECT_EQ(bar->showTimeMs, 41300);
  EXPECT_EQ(bar->scene, 4);
  EXPECT_FALSE(bar->paused);
  EXPECT_TRUE(bar->looping);
  EXPECT_EQ(bar->loopStartMs, 31000);
  EXPECT_EQ(bar->loopEndMs, 70900);
  EXPECT_FALSE(player.Bar(43000, 12000).has_value()) << "two seconds later";
  player.Apply({Kind::kTogglePause}, 43000, 12000);
  // 48 seconds after the last control, so only the pause can be keeping the bar up.
  bar = player.Bar(43000, 60000);
  ASSERT_TRUE(bar.has_value()) << "paused";
  EXPECT_TRUE(bar->paused);
  player.Apply({Kind::kToggleFullScreen}, 43000, 70000);
  // Resuming ends the hold of the pause, and the two seconds count from the controls at 70000.
  // Counted from the pause at 12000 they would be long over, and the bar would vanish at once.
  player.Apply({Kind::kTogglePause}, 43000, 70000);
  EXPECT_TRUE(player.Bar(43000, 71999).has_value());
  EXPECT_FALSE(player.Bar(45000, 72000).has_value());
}

}  // namespace
