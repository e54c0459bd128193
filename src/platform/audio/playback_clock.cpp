/*
 * Turns the times of device callbacks into a play position. Each callback sets an anchor, the
 * frame heard then and its time, and the readers carry that on to nowNs. PositionMs and Stalled
 * also store state, so they need the same lock as the callback.
 */
#include "platform/audio/playback_clock.h"

#include <algorithm>

namespace audio {

PlaybackClock::PlaybackClock(int sampleRate, int bufferFrames, int latencyFrames, int64_t startFrame)
    : rate_(sampleRate > 0 ? sampleRate : 44100),
      bufferFrames_(bufferFrames > 0 ? bufferFrames : 1024),
      latencyFrames_(latencyFrames),
      startFrame_(startFrame),
      lastMs_(static_cast<double>(startFrame) * 1000.0 / (sampleRate > 0 ? sampleRate : 44100)) {}

void PlaybackClock::OnDeviceCallback(int frames, int64_t nowNs) {
  // The frames handed over before this call are the ones in the device; the oldest of them that is
  // still queued is about latencyFrames behind the write position.
  const int64_t heard = startFrame_ + handedOver_ - latencyFrames_;
  // Starts below startFrame_: from frame 0 with 1024-frame buffers and 2048 of latency, three
  // callbacks give -2048, -1024, 0.
  anchorFrame_ = heard;
  anchorMs_ = static_cast<double>(heard) * 1000.0 / rate_;
  anchorNs_ = nowNs;
  anchored_ = true;
  handedOver_ += frames > 0 ? frames : 0;
}

double PlaybackClock::PositionMs(int64_t nowNs) {
  if (!anchored_) return lastMs_;
  const double bufferMs = bufferFrames_ * 1000.0 / rate_;
  const double elapsedMs = std::clamp(static_cast<double>(nowNs - anchorNs_) / 1e6, 0.0, 2.0 * bufferMs);
  // The max holds the start position while the anchor is still before it, and absorbs callbacks
  // that come late.
  lastMs_ = std::max(lastMs_, anchorMs_ + elapsedMs);
  return lastMs_;
}

std::optional<double> PlaybackClock::DevicePositionMs(int64_t nowNs) const {
  if (!anchored_ || anchorFrame_ < startFrame_) return std::nullopt;
  const double bufferMs = bufferFrames_ * 1000.0 / rate_;
  return anchorMs_ + std::clamp(static_cast<double>(nowNs - anchorNs_) / 1e6, 0.0, bufferMs);
}

bool PlaybackClock::Stalled(int64_t nowNs) {
  if (anchored_) return nowNs - anchorNs_ > kStallNs;
  if (firstQuestionNs_ < 0) firstQuestionNs_ = nowNs;
  return nowNs - firstQuestionNs_ > kStallNs;
}

int64_t FrameAtMs(int32_t ms, int sampleRate) {
  // Rounds up: 1 ms at 44100 Hz gives frame 45 (1.02 ms), as frame 44 would read 0.998.
  return (static_cast<int64_t>(ms) * sampleRate + 999) / 1000;
}

}  // namespace audio
