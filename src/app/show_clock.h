// The show clock: the one source of the show time of a run, in milliseconds.
//
// Three clocks, one of which the application picks once at start-up:
//  - AudioClock: the soundtrack's play position; without the file or without an audio device, real time
//    from the same start.
//  - RealTimeClock: real time from the start (a run without sound).
//  - VirtualClock: a value its owner sets before each frame (headless runs: every frame reproducible).
// Every clock is started as the very last step of loading, so the show begins at its start time
// however long loading took. A player in a window (--controls) pauses, seeks and mutes the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio {
class Soundtrack;
struct SoundtrackOptions;
}

class ShowClock {
 public:
  virtual ~ShowClock() = default;
  // Whether the clock plays the soundtrack (then a soundtrack file that cannot be read is a loading
  // problem worth saying).
  virtual bool PlaysSoundtrack() const { return false; }
  // Starts the clock with the whole undecoded soundtrack file (empty when it could not be read).
  virtual void Start(std::vector<uint8_t> soundtrack) = 0;
  // The show time now, read once per frame.
  virtual int32_t GetShowTime() = 0;
  // The soundtrack's file name as the show gives it, for what is said about it (before Start).
  virtual void NameSoundtrack(const std::string& name) {}
  // The length of the music that plays, in ms, once started; -1 when none plays or it is not known.
  virtual int32_t SoundtrackLengthMs() { return -1; }
  // Stops what Start started; safe twice and when never started.
  virtual void Stop() {}

  // A player's controls, before or after Start. Pause(true) holds the time, and the music with it,
  // until Pause(false); SeekTo moves the time to ms, paused or not, and the time reads ms at once;
  // SetMuted silences the music while the time goes on. Clocks no player drives (the page's) leave
  // them out.
  virtual void Pause(bool paused) {}
  virtual void SeekTo(int32_t ms) {}
  virtual void SetMuted(bool muted) {}

  // The sound device's own play position now (audio::Soundtrack::DevicePositionMs), to set beside the
  // show time when checking that the picture follows the music; nothing when no device plays it.
  virtual std::optional<double> DevicePositionMs() { return std::nullopt; }
};

// Real time since Start, from startMs; startMs until then. Nothing to mute.
class RealTimeClock final : public ShowClock {
 public:
  explicit RealTimeClock(int32_t startMs = 0) : baseMs_(startMs) {}
  void Start(std::vector<uint8_t> soundtrack) override;
  int32_t GetShowTime() override;
  void Pause(bool paused) override;
  void SeekTo(int32_t ms) override;

 private:
  int32_t baseMs_;        // the time at baseNs_ (running) or the time that stands (not started, paused)
  int64_t baseNs_ = 0;
  bool started_ = false;
  bool paused_ = false;
};

// Whatever its owner set last (0 at first), started or not.
class VirtualClock final : public ShowClock {
 public:
  void Start(std::vector<uint8_t>) override {}
  int32_t GetShowTime() override { return nowMs_; }
  void Set(int32_t ms) { nowMs_ = ms; }
  void SeekTo(int32_t ms) override { nowMs_ = ms; }  // it moves only when set: nothing to pause
  int32_t Now() const { return nowMs_; }

 private:
  int32_t nowMs_ = 0;
};

// What starts the music: audio::PlayFromMemory, or a stand-in in tests.
using SoundtrackPlayer = std::function<std::unique_ptr<audio::Soundtrack>(
    const std::vector<uint8_t>& mp3, const audio::SoundtrackOptions& options, std::string* error)>;

// The soundtrack's play position from startMs, played from memory through the audio device; real time
// from the same start when there is no file or the music cannot be played (said on stderr). When the
// device stops during the show (unplugged, its server gone), the clock says so once and goes on in
// real time from the last position while a device is asked for again; when one plays, the clock says
// so once and hands back to the music: the music goes on at the show's time, and the time holds
// (never goes back) until the music's position reaches it. Paused, seeked and muted with the music (or
// the real time that stands in for it), a loss included.
class AudioClock final : public ShowClock {
 public:
  // audioOffsetMs: the extra output latency of the user's sound system. `player` defaults to
  // audio::PlayFromMemory.
  AudioClock(int32_t startMs, int32_t audioOffsetMs, SoundtrackPlayer player = nullptr);
  ~AudioClock() override;
  bool PlaysSoundtrack() const override { return true; }
  void Start(std::vector<uint8_t> soundtrack) override;
  void NameSoundtrack(const std::string& name) override { name_ = name; }
  int32_t SoundtrackLengthMs() override;
  int32_t GetShowTime() override;
  void Stop() override;
  void Pause(bool paused) override;
  void SeekTo(int32_t ms) override;
  void SetMuted(bool muted) override;
  std::optional<double> DevicePositionMs() override;

 private:
  // The music's position ms as the show time: while handing over from real time, the real time until
  // the music has come down to it, and never less than the time last read.
  int32_t MusicTime(int32_t ms);
  void EndHandOver();

  int32_t startMs_;
  bool paused_ = false;
  bool muted_ = false;
  int32_t audioOffsetMs_;
  SoundtrackPlayer player_;
  std::string name_;  // the soundtrack's file name ("" when not given)
  std::vector<uint8_t> soundtrackBuffer_;  // the whole undecoded file, kept while the music plays
  std::unique_ptr<audio::Soundtrack> soundtrack_;
  bool lost_ = false;         // the soundtrack's device went away; the time is the fallback's
  bool handingOver_ = false;  // a device came back; the music has not yet caught up with the time
  int32_t handOverMs_ = 0;    // the time last read while handing over
  int32_t heldMusicMs_ = -1;  // the music's position while the new device plays its queue
  RealTimeClock fallback_;
};
