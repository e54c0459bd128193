// The show clock is the soundtrack's play position. Without a soundtrack file or without an audio
// device it is real time from the same start; headless runs read a virtual clock.
#include <cstdio>
#include <string>

#include "app/demo_app.h"
#include "platform/audio/soundtrack.h"

namespace {
constexpr long kMaxSoundtrackBytes = 256L * 1024 * 1024;
}

void DemoApp::StartSoundtrack(const char* path) {
  // Read the whole file into one block; the music plays from memory.
  std::string fullPath;
  soundtrackBuffer.clear();
  if (ResolveDataPath(path, &fullPath)) {
    if (FILE* f = std::fopen(fullPath.c_str(), "rb")) {
      long length = -1;
      if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
      if (length > 0 && length <= kMaxSoundtrackBytes && std::fseek(f, 0, SEEK_SET) == 0) {
        soundtrackBuffer.resize(static_cast<size_t>(length));
        if (std::fread(soundtrackBuffer.data(), static_cast<size_t>(length), 1, f) != 1) soundtrackBuffer.clear();
      }
      std::fclose(f);
    }
  }

  soundtrackStarted = true;
  clockStartNs = audio::MonotonicNs();
  if (env.virtualClockMs != nullptr || !env.playAudio) return;
  if (soundtrackBuffer.empty()) {
    ReportLoadProblem(std::string("soundtrack ") + path + " not found; the show runs silent");
    return;
  }
  std::string error;
  audio::SoundtrackOptions options;
  options.startMs = env.startMs;
  options.extraLatencyMs = env.audioOffsetMs;
  soundtrack = audio::PlayFromMemory(soundtrackBuffer, options, &error);
  clockStartNs = audio::MonotonicNs();
  if (!soundtrack) std::fprintf(stderr, "brindle: %s; the show runs silent\n", error.c_str());
}

int32_t DemoApp::GetShowTime() {
  if (env.virtualClockMs != nullptr) return *env.virtualClockMs;
  if (soundtrack) return soundtrack->PositionMs();
  if (!soundtrackStarted) return env.startMs;
  const int64_t elapsedMs = (audio::MonotonicNs() - clockStartNs) / 1000000;
  const int64_t ms = env.startMs + elapsedMs;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

void DemoApp::StopSoundtrack() { soundtrack.reset(); }
