#include <SDL.h>

#include <chrono>

#include "platform/audio/alsa_quiet.h"
#include "platform/audio/mp3_decode.h"
#include "platform/audio/output_device.h"
#include "platform/audio/soundtrack.h"

namespace audio {

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

// An SDL2 audio device. Each holds the audio subsystem for its lifetime, so that when every device of
// ours is gone the next one starts the driver afresh (a sound server that restarted is connected to
// anew).
class SdlOutputDevice final : public OutputDevice {
 public:
  explicit SdlOutputDevice(Pull pull) : pull_(std::move(pull)) {}

  ~SdlOutputDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(int sampleRate, int bufferFrames, std::string* error) {
    SilenceAlsaErrorPrinting();  // our caller says in one line what failed
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = std::string("no audio: ") + SDL_GetError();
      return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlOutputDevice::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // opens paused
    if (device_ == 0) {
      *error = std::string("no audio device: ") + SDL_GetError();
      return false;
    }
    return true;
  }

  void Start() override { SDL_PauseAudioDevice(device_, 0); }
  bool Stopped() override { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

 private:
  static void Callback(void* user, Uint8* stream, int len) {
    static_cast<SdlOutputDevice*>(user)->pull_(reinterpret_cast<int16_t*>(stream), len / 4);
  }

  Pull pull_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

void ReleaseThreadSoundState() { SDL_TLSCleanup(); }

std::unique_ptr<OutputDevice> OpenSdlOutputDevice(int sampleRate, int bufferFrames, OutputDevice::Pull pull,
                                                  std::string* error) {
  auto device = std::make_unique<SdlOutputDevice>(std::move(pull));
  if (!device->Open(sampleRate, bufferFrames, error)) return nullptr;
  return device;
}

std::unique_ptr<Soundtrack> PlayFromMemory(const std::vector<uint8_t>& mp3, const SoundtrackOptions& options,
                                           std::string* error) {
  Pcm pcm;
  if (!DecodeMp3(mp3.data(), mp3.size(), &pcm, error)) return nullptr;
  return PlayOnDevice(std::move(pcm), options, &OpenSdlOutputDevice, error);
}

}  // namespace audio
