#include "platform/audio/pcm_playback.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace audio {

PcmPlayback::PcmPlayback(Pcm pcm, int32_t startMs, int bufferFrames, int latencyFrames)
    : pcm_(std::move(pcm)),
      bufferFrames_(bufferFrames),
      latencyFrames_(latencyFrames),
      clock_(pcm_.sampleRate, bufferFrames, latencyFrames, 0) {
  PlayFrom(FrameAtMs(std::max(0, startMs), pcm_.sampleRate));
}

void PcmPlayback::PlayFrom(int64_t frame) {
  next_ = frame;
  clock_ = PlaybackClock(pcm_.sampleRate, bufferFrames_, latencyFrames_, frame);
}

void PcmPlayback::Fill(int16_t* out, int frames, int64_t nowNs) {
  if (frames <= 0) return;
  if (paused_) {
    std::memset(out, 0, static_cast<size_t>(frames) * 4);
    return;
  }
  const int64_t available = std::clamp<int64_t>(pcm_.Frames() - next_, 0, frames);
  const int64_t copy = muted_ ? 0 : available;
  if (copy > 0) std::memcpy(out, pcm_.samples.data() + next_ * 2, static_cast<size_t>(copy) * 4);
  if (copy < frames) std::memset(out + copy * 2, 0, static_cast<size_t>(frames - copy) * 4);  // no loop
  next_ += frames;
  clock_.OnDeviceCallback(frames, nowNs);
}

double PcmPlayback::PositionMs(int64_t nowNs) { return paused_ ? heldMs_ : clock_.PositionMs(nowNs); }

std::optional<double> PcmPlayback::DevicePositionMs(int64_t nowNs) const {
  if (paused_) return std::nullopt;
  return clock_.DevicePositionMs(nowNs);
}

bool PcmPlayback::Stalled(int64_t nowNs) { return !paused_ && clock_.Stalled(nowNs); }

void PcmPlayback::Pause(bool paused, int64_t nowNs) {
  if (paused == paused_) return;
  if (paused) {
    heldMs_ = clock_.PositionMs(nowNs);
    paused_ = true;
    return;
  }
  paused_ = false;
  // The device played out what it had queued when the pause came; the music goes on from where the
  // position stood, so that sound and picture go on together.
  PlayFrom(FrameAtMs(static_cast<int32_t>(heldMs_), pcm_.sampleRate));
}

void PcmPlayback::SeekTo(int32_t ms) {
  PlayFrom(FrameAtMs(std::max(0, ms), pcm_.sampleRate));
  heldMs_ = clock_.PositionMs(0);  // a clock that has not been called back reads its start
}

void PcmPlayback::HandOverAt(int32_t showMs) {
  const int64_t latencyMs = static_cast<int64_t>(latencyFrames_) * 1000 / pcm_.sampleRate;
  SeekTo(paused_ ? showMs : static_cast<int32_t>(std::min<int64_t>(int64_t{showMs} + latencyMs, INT32_MAX)));
}

}  // namespace audio
