#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/audio/alsa_quiet.h"
#include "platform/audio/mp3_decode.h"
#include "platform/audio/pcm_playback.h"
#include "platform/audio/soundtrack.h"

namespace audio {

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

// The playback on an SDL2 audio device: the device's thread pulls it through Callback, the show's
// thread reads and controls it; one lock between them.
class SdlSoundtrack final : public Soundtrack {
 public:
  explicit SdlSoundtrack(PcmPlayback playback) : playback_(std::move(playback)) {}

  ~SdlSoundtrack() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(int bufferFrames, std::string* error) {
    SilenceAlsaErrorPrinting();  // our caller says in one line what failed
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = std::string("no audio: ") + SDL_GetError();
      return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = playback_.SampleRate();
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlSoundtrack::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      *error = std::string("no audio device: ") + SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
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
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return playback_.Stalled(MonotonicNs());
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
  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlSoundtrack*>(user);
    const int64_t now = MonotonicNs();
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->playback_.Fill(reinterpret_cast<int16_t*>(stream), len / 4, now);
  }

  PcmPlayback playback_;
  std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<Soundtrack> PlayFromMemory(const std::vector<uint8_t>& mp3, const SoundtrackOptions& options,
                                           std::string* error) {
  Pcm pcm;
  if (!DecodeMp3(mp3.data(), mp3.size(), &pcm, error)) return nullptr;
  const int latency = kAssumedLatencyBuffers * kDeviceBufferFrames +
                      static_cast<int>(static_cast<int64_t>(std::max(0, options.extraLatencyMs)) * pcm.sampleRate / 1000);
  auto track = std::make_unique<SdlSoundtrack>(PcmPlayback(std::move(pcm), options.startMs, kDeviceBufferFrames, latency));
  if (!track->Open(kDeviceBufferFrames, error)) return nullptr;
  return track;
}

}  // namespace audio
