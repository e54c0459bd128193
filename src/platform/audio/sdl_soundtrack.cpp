#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/audio/alsa_quiet.h"
#include "platform/audio/mp3_decode.h"
#include "platform/audio/playback_clock.h"
#include "platform/audio/soundtrack.h"

namespace audio {

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

class SdlSoundtrack final : public Soundtrack {
 public:
  SdlSoundtrack(Pcm pcm, int64_t startFrame, int latencyFrames, int bufferFrames)
      : pcm_(std::move(pcm)),
        next_(startFrame),
        clock_(pcm_.sampleRate, bufferFrames, latencyFrames, startFrame) {}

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
    want.freq = pcm_.sampleRate;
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
    const double ms = clock_.PositionMs(MonotonicNs());
    return static_cast<int32_t>(std::min(ms, 2.0e9));
  }

  bool Lost() override {
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_.Stalled(MonotonicNs());
  }

 private:
  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlSoundtrack*>(user);
    const int frames = len / 4;
    const int64_t now = MonotonicNs();
    std::lock_guard<std::mutex> lock(self->mutex_);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int64_t available = std::max<int64_t>(0, self->pcm_.Frames() - self->next_);
    const int64_t copy = std::min<int64_t>(available, frames);
    if (copy > 0) std::memcpy(out, self->pcm_.samples.data() + self->next_ * 2, static_cast<size_t>(copy) * 4);
    if (copy < frames) std::memset(out + copy * 2, 0, static_cast<size_t>(frames - copy) * 4);  // no loop
    self->next_ += frames;
    self->clock_.OnDeviceCallback(frames, now);
  }

  Pcm pcm_;
  int64_t next_;
  PlaybackClock clock_;
  std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<Soundtrack> PlayFromMemory(const std::vector<uint8_t>& mp3, const SoundtrackOptions& options,
                                           std::string* error) {
  Pcm pcm;
  if (!DecodeMp3(mp3.data(), mp3.size(), &pcm, error)) return nullptr;
  const int64_t startFrame = static_cast<int64_t>(std::max(0, options.startMs)) * pcm.sampleRate / 1000;
  const int latency = kAssumedLatencyBuffers * kDeviceBufferFrames +
                      static_cast<int>(static_cast<int64_t>(std::max(0, options.extraLatencyMs)) * pcm.sampleRate / 1000);
  auto track = std::make_unique<SdlSoundtrack>(std::move(pcm), startFrame, latency, kDeviceBufferFrames);
  if (!track->Open(kDeviceBufferFrames, error)) return nullptr;
  return track;
}

}  // namespace audio
