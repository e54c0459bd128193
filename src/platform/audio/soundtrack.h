// Soundtrack playback: an MP3 held in memory, decoded with libmpg123 (gapless) and played once through
// SDL2 audio. The play position is reported in milliseconds, smooth between audio callbacks and
// corrected for the output latency. The whole music is decoded up front (pcm_playback.h), so a seek
// plays from any sample frame at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio {

class Soundtrack {
 public:
  virtual ~Soundtrack() = default;
  // Play position in ms of the music (the start offset included); monotonic from one seek to the next.
  virtual int32_t PositionMs() = 0;
  // Whether the device has stopped playing (unplugged, or its server went away); the position then
  // no longer moves.
  virtual bool Lost() = 0;
  // While Lost, with the show time now: asks for a device again, at most once a second and never
  // blocking the caller (the device is opened on a thread of its own). Returns true once one plays:
  // the music then goes on in step with the show from showMs, paused, muted and seeked as the
  // controls left it. PositionMs may read up to the output latency ahead of showMs until the new
  // device has played its first buffers (as after a seek).
  virtual bool Reopen(int32_t showMs) = 0;
  // The device's own play position, for checking the show time against it: the music frames the
  // device has taken, less the output latency assumed, carried on at the sample rate since it last
  // took some (for at most one buffer). Nothing while paused, lost, or before the device has played
  // its queue since the start or the last seek (it is still playing what came before).
  virtual std::optional<double> DevicePositionMs() = 0;
  // The music's length in ms; -1 when it is not known.
  virtual int32_t LengthMs() { return -1; }

  // A player's controls. Paused, the music and the position stand still; resumed, both go on from
  // where the position stood. SeekTo plays from `ms` on, paused or not: PositionMs reads `ms` at once.
  // Muted, the music goes on unheard and the position with it.
  virtual void Pause(bool paused) = 0;
  virtual void SeekTo(int32_t ms) = 0;
  virtual void SetMuted(bool muted) = 0;
};

struct SoundtrackOptions {
  int32_t startMs = 0;         // begin playback here
  int32_t extraLatencyMs = 0;  // the user's sound system adds this much more delay
};

// Device buffer size in sample frames, and the output latency assumed for it (SDL2 cannot be asked:
// about two buffers, as common players assume).
constexpr int kDeviceBufferFrames = 1024;
constexpr int kAssumedLatencyBuffers = 2;

// Decodes `mp3` and starts playback through SDL2 audio. Returns null with a one-line reason when the
// data cannot be decoded or no audio device can be opened.
std::unique_ptr<Soundtrack> PlayFromMemory(const std::vector<uint8_t>& mp3, const SoundtrackOptions& options,
                                           std::string* error);

// Monotonic high-resolution time in nanoseconds.
int64_t MonotonicNs();

}  // namespace audio
