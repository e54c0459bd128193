// The soundtrack and the show clock in a browser (see web_audio.h and web_platform.js): Web Audio plays
// the decoded MP3 through an AudioBufferSourceNode; the position is the context's play time minus its
// output latency, carried on between the context's time steps and never going back.
#include <emscripten.h>

#include <cmath>

#include "platform/audio/soundtrack.h"
#include "platform/web/web_audio.h"

EM_JS(int, brindle_open_soundtrack, (const uint8_t* data, size_t size, int startMs, int extraLatencyMs), {
  return BrindleWeb.openSoundtrack(HEAPU8.subarray(data, data + size), startMs, extraLatencyMs);
});

EM_JS(double, brindle_soundtrack_position, (int handle), { return BrindleWeb.soundtrackPosition(handle); });

EM_JS(void, brindle_close_soundtrack, (int handle), { BrindleWeb.closeSoundtrack(handle); });

EM_JS(void, brindle_start_soundtracks, (), { BrindleWeb.startSoundtracks(); });

namespace audio {
namespace {

class WebSoundtrack final : public Soundtrack {
 public:
  explicit WebSoundtrack(int handle) : handle_(handle) {}
  ~WebSoundtrack() override { brindle_close_soundtrack(handle_); }
  WebSoundtrack(const WebSoundtrack&) = delete;
  WebSoundtrack& operator=(const WebSoundtrack&) = delete;

  int32_t PositionMs() override { return static_cast<int32_t>(std::floor(brindle_soundtrack_position(handle_))); }
  // The browser moves its audio context to another output when a device goes away, and the context's
  // clock keeps running: there is no loss to see from here.
  bool Lost() override { return false; }
  // The page offers no player controls (app/web/web_main.cpp never calls these): the music plays
  // through once, as the show does.
  void Pause(bool) override {}
  void SeekTo(int32_t) override {}
  void SetMuted(bool) override {}

 private:
  int handle_;
};

}  // namespace

std::unique_ptr<Soundtrack> PlayFromMemory(const std::vector<uint8_t>& mp3, const SoundtrackOptions& options,
                                           std::string* error) {
  const int handle = brindle_open_soundtrack(mp3.data(), mp3.size(), options.startMs, options.extraLatencyMs);
  if (handle < 0) {
    if (error) *error = "the browser could not decode the soundtrack";
    return nullptr;
  }
  return std::make_unique<WebSoundtrack>(handle);
}

int64_t MonotonicNs() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

}  // namespace audio

namespace web {

void StartSoundtracks() { brindle_start_soundtracks(); }

}  // namespace web
