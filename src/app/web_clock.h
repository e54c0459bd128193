// The show clock in a browser.
//
// Browsers play sound only after a user gesture, so in a page the show does not start when loading is
// over, as on the desktop, but on the page's start gesture: until then the clock reads the start time.
// From the gesture on it is the soundtrack's play position in Web Audio (the audio context's play time
// less its output latency, smooth between frames, never going back), or real time from the gesture when
// the show is silent (muted, or no soundtrack the browser could decode).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/show_clock.h"

class WebAudioClock final : public ShowClock {
 public:
  // music: whether the soundtrack plays; audioOffsetMs: the extra output latency of the user's sound
  // system.
  WebAudioClock(int32_t startMs, int32_t audioOffsetMs, bool music);
  ~WebAudioClock() override;
  bool PlaysSoundtrack() const override { return music_; }
  // The last step of loading: the music, decoded by the browser while it arrived, waits for the gesture.
  void Start(std::vector<uint8_t> soundtrack) override;
  // Call from inside the gesture's event handler: the music and the clock start together.
  void StartOnGesture();
  int32_t GetShowTime() override;
  // Stops the music; the clock stands where it was.
  void Stop() override;
  // The page's player: before the start gesture a seek moves the start; after it the music and the clock
  // (or the silent clock) pause, seek and mute together.
  void Pause(bool paused) override;
  void SeekTo(int32_t ms) override;
  void SetMuted(bool muted) override;

 private:
  int32_t startMs_;
  int32_t audioOffsetMs_;
  bool music_;
  bool started_ = false;  // the gesture came
  bool stopped_ = false;
  int32_t stoppedAtMs_ = 0;
  std::unique_ptr<audio::Soundtrack> soundtrack_;
  RealTimeClock silent_;
};
