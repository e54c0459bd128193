// The music on an output device, and a new device when that one goes away.
//
// The device's thread pulls the playback through Fill, the show's thread reads and controls it; one
// lock between them. A device that went away is dropped and another opened on a thread of its own,
// once a second: closing a device waits for its thread (about 60 ms with SDL's dummy driver) and opening
// one may ask a sound server, neither of which a frame can wait for. The new device opens standing; the
// show's thread hands the music over to it at the show's time and starts it.
#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

#include "platform/audio/output_device.h"
#include "platform/audio/pcm_playback.h"

namespace audio {
namespace {

constexpr int64_t kReopenIntervalNs = 1000000000;  // a device that went away is asked for once a second

class DeviceSoundtrack final : public Soundtrack {
 public:
  DeviceSoundtrack(PcmPlayback playback, OutputDeviceOpener opener)
      : playback_(std::move(playback)), opener_(std::move(opener)) {}

  ~DeviceSoundtrack() override {
    if (reopening_.valid()) reopening_.wait();  // its device, if any, closes with the future
    reopening_ = {};
    device_.reset();  // no Fill after this: the playback and the lock outlive the device
  }

  bool Open(int bufferFrames, std::string* error) {
    bufferFrames_ = bufferFrames;
    device_ = OpenDevice(error);
    if (!device_) return false;
    device_->Start();
    return true;
  }

  int32_t PositionMs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    const double ms = playback_.PositionMs(MonotonicNs());
    return static_cast<int32_t>(std::min(ms, 2.0e9));
  }

  int32_t LengthMs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(std::min(playback_.LengthMs(), 2.0e9));
  }

  bool Lost() override {
    if (!device_ || device_->Stopped()) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return playback_.Stalled(MonotonicNs());
  }

  bool Reopen(int32_t showMs) override {
    const int64_t now = MonotonicNs();
    if (reopening_.valid()) {
      if (reopening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
      device_ = reopening_.get();
      nextAttemptNs_ = now + kReopenIntervalNs;
      if (!device_) return false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        playback_.HandOverAt(showMs);
      }
      device_->Start();
      nextAttemptNs_ = 0;
      return true;
    }
    if (nextAttemptNs_ == 0) nextAttemptNs_ = now + kReopenIntervalNs;  // the loss was just seen
    if (now < nextAttemptNs_) return false;
    // The device that went away is closed on the same thread, before the next one is asked for: a
    // driver then sees no device of ours left.
    reopening_ = std::async(std::launch::async, [this, old = std::move(device_)]() mutable {
      old.reset();
      std::string error;  // asked again in a second: the reason is not worth saying each time
      std::unique_ptr<OutputDevice> opened = OpenDevice(&error);
      ReleaseThreadSoundState();
      return opened;
    });
    return false;
  }

  std::optional<double> DevicePositionMs() override {
    if (!device_) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    return playback_.DevicePositionMs(MonotonicNs());
  }

  // The device keeps pulling while paused (silence): a device that stops pulling is one that was lost.
  void Pause(bool paused) override {
    std::lock_guard<std::mutex> lock(mutex_);
    playback_.Pause(paused, MonotonicNs());
  }

  void SeekTo(int32_t ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    playback_.SeekTo(ms);
  }

  void SetMuted(bool muted) override {
    std::lock_guard<std::mutex> lock(mutex_);
    playback_.SetMuted(muted);
  }

 private:
  std::unique_ptr<OutputDevice> OpenDevice(std::string* error) {
    return opener_(playback_.SampleRate(), bufferFrames_, [this](int16_t* out, int frames) {
      const int64_t now = MonotonicNs();
      std::lock_guard<std::mutex> lock(mutex_);
      playback_.Fill(out, frames, now);
    }, error);
  }

  PcmPlayback playback_;
  std::mutex mutex_;
  OutputDeviceOpener opener_;
  int bufferFrames_ = kDeviceBufferFrames;
  // The device playing; null while another is being opened. Only the show's thread touches it.
  std::unique_ptr<OutputDevice> device_;
  std::future<std::unique_ptr<OutputDevice>> reopening_;  // the next device, while it is being opened
  int64_t nextAttemptNs_ = 0;                              // 0: no loss seen since the last device
};

}  // namespace

std::unique_ptr<Soundtrack> PlayOnDevice(Pcm pcm, const SoundtrackOptions& options, OutputDeviceOpener opener,
                                         std::string* error) {
  const int latency = kAssumedLatencyBuffers * kDeviceBufferFrames +
                      static_cast<int>(static_cast<int64_t>(std::max(0, options.extraLatencyMs)) * pcm.sampleRate / 1000);
  auto track = std::make_unique<DeviceSoundtrack>(PcmPlayback(std::move(pcm), options.startMs, kDeviceBufferFrames, latency),
                                                  std::move(opener));
  if (!track->Open(kDeviceBufferFrames, error)) return nullptr;
  return track;
}

}  // namespace audio
