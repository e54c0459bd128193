// The music as the sound device plays it: the decoded samples, the next frame to hand over, and the
// play position, with a player's pause, seek and mute. No device here: the device's callback calls Fill
// under its owner's lock (device_soundtrack.cpp); tests pull it at the sample rate.
//
// - Paused, the device gets silence, nothing moves, and the position stands where it was heard;
//   resumed, the music goes on from the position that stood (to the millisecond it read).
// - A seek hands over the music from FrameAtMs(ms) on: the position reads ms exactly, and stays there
//   until the device has played what it had queued (the latency), as at the start. Paused, it stays
//   paused at ms.
// - Muted, the device gets silence while the music and the position go on.
// Past the end of the music the device gets silence and the position goes on.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/audio/mp3_decode.h"
#include "platform/audio/playback_clock.h"

namespace audio {

class PcmPlayback {
 public:
  // Plays `pcm` from startMs; the device pulls bufferFrames at a time with latencyFrames queued.
  PcmPlayback(Pcm pcm, int32_t startMs, int bufferFrames, int latencyFrames);

  int SampleRate() const { return pcm_.sampleRate; }
  // The music's length in ms.
  double LengthMs() const { return pcm_.sampleRate > 0 ? pcm_.Frames() * 1000.0 / pcm_.sampleRate : 0; }
  // The device wants `frames` stereo frames (interleaved) at nowNs.
  void Fill(int16_t* out, int frames, int64_t nowNs);
  // The position heard at nowNs, in ms of the music.
  double PositionMs(int64_t nowNs);
  // The device's own play position (PlaybackClock::DevicePositionMs); nothing while paused.
  std::optional<double> DevicePositionMs(int64_t nowNs) const;
  // Whether the device has stopped pulling (PlaybackClock::Stalled); never while paused.
  bool Stalled(int64_t nowNs);

  void Pause(bool paused, int64_t nowNs);
  bool Paused() const { return paused_; }
  void SeekTo(int32_t ms);
  // A new device takes over from one that went away, with the show at showMs: the music the new device
  // is handed first is what will be heard when its queue has played (showMs plus the latency), so that
  // the music goes on in step with the show. Paused, the position stands at showMs.
  void HandOverAt(int32_t showMs);
  void SetMuted(bool muted) { muted_ = muted; }

 private:
  void PlayFrom(int64_t frame);

  Pcm pcm_;
  int bufferFrames_;
  int latencyFrames_;
  int64_t next_ = 0;  // the next frame to hand over
  PlaybackClock clock_;
  bool paused_ = false;
  bool muted_ = false;
  double heldMs_ = 0;  // the position while paused
};

}  // namespace audio
