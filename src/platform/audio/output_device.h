// The sound output below a soundtrack: a device that pulls interleaved 16-bit stereo frames through a
// callback on its own thread, SDL2's (sdl_soundtrack.cpp) or a stand-in in tests. A soundtrack whose
// device went away drops it and opens another one (device_soundtrack.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/mp3_decode.h"
#include "platform/audio/soundtrack.h"

namespace audio {

class OutputDevice {
 public:
  // Fills `frames` stereo frames at `out`; called on the device's thread.
  using Pull = std::function<void(int16_t* out, int frames)>;
  // Closes the device: once it returns, Pull is not called any more. It may wait for the device's
  // thread (tens of ms).
  virtual ~OutputDevice() = default;
  // The device opens standing; from Start on it pulls.
  virtual void Start() = 0;
  // Whether the device says it stopped by itself (unplugged, its server gone). A device that just
  // stops pulling says nothing: the playback sees that (PcmPlayback::Stalled).
  virtual bool Stopped() = 0;
};

// Opens a device at `sampleRate` that pulls `bufferFrames` at a time; null with a one-line reason
// when there is none. May block (a sound server being asked): never called on the show's thread once
// the show runs.
using OutputDeviceOpener = std::function<std::unique_ptr<OutputDevice>(
    int sampleRate, int bufferFrames, OutputDevice::Pull pull, std::string* error)>;

// Frees what the sound library keeps for the calling thread (SDL keeps its error message per thread,
// and frees it itself only on threads it made): a thread of ours that opened or closed a device calls
// this before it ends.
void ReleaseThreadSoundState();

// SDL2's default audio output.
std::unique_ptr<OutputDevice> OpenSdlOutputDevice(int sampleRate, int bufferFrames, OutputDevice::Pull pull,
                                                  std::string* error);

// Plays decoded music through devices from `opener`: the first is opened here (null with its reason
// when it cannot be), the next ones when the one playing went away (Soundtrack::Reopen).
std::unique_ptr<Soundtrack> PlayOnDevice(Pcm pcm, const SoundtrackOptions& options, OutputDeviceOpener opener,
                                         std::string* error);

}  // namespace audio
