#include "assets/show_clock.h"

#include <cstdio>
#include <string>

#include "platform/audio/soundtrack.h"

void RealTimeClock::Start(std::vector<uint8_t>) {
  started_ = true;
  clockStartNs_ = audio::MonotonicNs();
}

int32_t RealTimeClock::GetShowTime() {
  if (!started_) return startMs_;
  const int64_t elapsedMs = (audio::MonotonicNs() - clockStartNs_) / 1000000;
  const int64_t ms = startMs_ + elapsedMs;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

AudioClock::AudioClock(int32_t startMs, int32_t audioOffsetMs, SoundtrackPlayer player)
    : startMs_(startMs),
      audioOffsetMs_(audioOffsetMs),
      player_(player ? std::move(player) : SoundtrackPlayer(&audio::PlayFromMemory)),
      fallback_(startMs) {}

AudioClock::~AudioClock() = default;

void AudioClock::Start(std::vector<uint8_t> soundtrack) {
  soundtrackBuffer_ = std::move(soundtrack);
  if (!soundtrackBuffer_.empty()) {
    std::string error;
    audio::SoundtrackOptions options;
    options.startMs = startMs_;
    options.extraLatencyMs = audioOffsetMs_;
    soundtrack_ = player_(soundtrackBuffer_, options, &error);
    if (!soundtrack_) std::fprintf(stderr, "brindle: %s; the show runs silent\n", error.c_str());
  }
  fallback_.Start({});
}

int32_t AudioClock::GetShowTime() {
  if (soundtrack_) {
    const int32_t ms = soundtrack_->PositionMs();
    if (!soundtrack_->Lost()) return ms;
    // The device went away during the show: the music is over for this run, the show goes on silent
    // on real time from where the music stopped.
    std::fprintf(stderr, "brindle: the sound device stopped at %d ms; the show goes on silent\n", ms);
    soundtrack_.reset();
    fallback_ = RealTimeClock(ms);
    fallback_.Start({});
  }
  return fallback_.GetShowTime();
}

void AudioClock::Stop() { soundtrack_.reset(); }
