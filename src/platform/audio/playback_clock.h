// The play position of a stream of sample frames that an audio device pulls in buffers.
//
// At each device callback we know how many frames were handed over before it; the frame being heard
// at that moment lies about `latencyFrames` behind (the buffers queued in the device). Between
// callbacks the position advances with a high-resolution timer, never by more than two buffers past
// the last callback (a stalled device stops the clock instead of letting it run ahead), and it never
// goes back. A player that seeks starts a new clock at the frame it plays from (FrameAtMs).
#pragma once

#include <cstdint>
#include <optional>

namespace audio {

class PlaybackClock {
 public:
  PlaybackClock(int sampleRate, int bufferFrames, int latencyFrames, int64_t startFrame);

  // The device asked for `frames` more frames at time nowNs (monotonic nanoseconds).
  void OnDeviceCallback(int frames, int64_t nowNs);
  // Position heard at nowNs, in ms of the stream (startFrame counts as its own position).
  double PositionMs(int64_t nowNs);
  int64_t FramesHandedOver() const { return handedOver_; }
  // The device's own reading at nowNs, without the smoothing of PositionMs: the frame heard at the last
  // callback (what the device had taken, less the latency) carried on at the sample rate for at most
  // one buffer. Nothing until the frame at startFrame is heard (before, the device plays what it had
  // queued before this clock).
  std::optional<double> DevicePositionMs(int64_t nowNs) const;
  // Whether the device has stopped asking for frames: no callback for longer than kStallNs, counted
  // from the last callback, or from the first question when none has come yet. A device that was
  // unplugged or died stops calling back without telling anyone.
  bool Stalled(int64_t nowNs);
  static constexpr int64_t kStallNs = 1000000000;  // 1 s: about 43 buffers at 44.1 kHz

 private:
  int rate_;
  int bufferFrames_;
  int latencyFrames_;
  int64_t startFrame_;
  int64_t handedOver_ = 0;      // frames given to the device since the start
  bool anchored_ = false;
  int64_t anchorFrame_ = 0;     // frame heard at anchorNs_
  double anchorMs_ = 0;         // position heard at anchorNs_
  int64_t anchorNs_ = 0;
  int64_t firstQuestionNs_ = -1;  // when Stalled was first asked before any callback
  double lastMs_;
};

// The first sample frame at or after `ms` (from 0) at `sampleRate`: a clock started there reads `ms` exactly (its
// position, truncated to whole milliseconds, is `ms`, where the frame before would read less).
int64_t FrameAtMs(int32_t ms, int sampleRate);

}  // namespace audio
