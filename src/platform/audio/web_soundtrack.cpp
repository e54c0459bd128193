// The soundtrack and the show clock in a browser (see web_soundtrack.h and platform/web/web_platform.js): Web Audio plays
// the decoded MP3 through an AudioBufferSourceNode; the position is the context's play time minus its
// output latency, carried on between the context's time steps and never going back.
#include <emscripten.h>

#include <cmath>

#include "platform/audio/soundtrack.h"
#include "platform/audio/web_soundtrack.h"

EM_JS(int, brindle_open_soundtrack, (const uint8_t* data, size_t size, int startMs, int extraLatencyMs), {
  return BrindleWeb.openSoundtrack(HEAPU8.subarray(data, data + size), startMs, extraLatencyMs);
});

EM_JS(double, brindle_soundtrack_position, (int handle), { return BrindleWeb.soundtrackPosition(handle); });

EM_JS(void, brindle_close_soundtrack, (int handle), { BrindleWeb.closeSoundtrack(handle); });

EM_JS(void, brindle_pause_soundtrack, (int handle, int paused), { BrindleWeb.pauseSoundtrack(handle, !!paused); });

EM_JS(void, brindle_seek_soundtrack, (int handle, int ms), { BrindleWeb.seekSoundtrack(handle, ms); });

EM_JS(void, brindle_mute_soundtrack, (int handle, int muted), { BrindleWeb.muteSoundtrack(handle, !!muted); });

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
  bool Reopen(int32_t) override { return false; }
  // The context's play time is read already smoothed: there is no count of frames taken to set beside it.
  std::optional<double> DevicePositionMs() override { return std::nullopt; }
  // The page's player: the music stands, moves or falls silent with it.
  void Pause(bool paused) override { brindle_pause_soundtrack(handle_, paused ? 1 : 0); }
  void SeekTo(int32_t ms) override { brindle_seek_soundtrack(handle_, ms); }
  void SetMuted(bool muted) override { brindle_mute_soundtrack(handle_, muted ? 1 : 0); }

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
