// The show clock is the soundtrack's play position. Without a soundtrack file or without an audio
// device it is real time from the same start; headless runs read a virtual clock.
#include <cstdio>
#include <string>

#include "app/demo_app.h"
#include "platform/audio/soundtrack.h"
#include "platform/file/data_file.h"

void DemoApp::StartSoundtrack(const char* path) {
  // Read the whole file into one block; the music plays from memory.
  std::string fullPath, readError;
  soundtrackBuffer.clear();
  if (ResolveDataPath(path, &fullPath)) datafile::ReadDataFile(fullPath, &soundtrackBuffer, &readError);

  soundtrackStarted = true;
  clockStartNs = audio::MonotonicNs();
  if (env.virtualClockMs != nullptr || !env.playAudio) return;
  if (soundtrackBuffer.empty()) {
    const char* reason = fullPath.empty() ? "name outside the data directory" : readError.empty() ? "empty file" : readError.c_str();
    ReportLoadProblem(std::string("soundtrack ") + path + ": " + reason + "; the show runs silent");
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
