#include "assets/show_clock.h"

#include <cstdio>
#include <string>

#include "platform/audio/soundtrack.h"

void RealTimeClock::Start(std::vector<uint8_t>) {
  started_ = true;
  baseNs_ = audio::MonotonicNs();
}

int32_t RealTimeClock::GetShowTime() {
  if (!started_ || paused_) return baseMs_;
  const int64_t elapsedMs = (audio::MonotonicNs() - baseNs_) / 1000000;
  const int64_t ms = baseMs_ + elapsedMs;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

void RealTimeClock::Pause(bool paused) {
  if (paused == paused_) return;
  if (paused) baseMs_ = GetShowTime();
  paused_ = paused;
  baseNs_ = audio::MonotonicNs();
}

void RealTimeClock::SeekTo(int32_t ms) {
  baseMs_ = ms;
  baseNs_ = audio::MonotonicNs();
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
    // A soundtrack that cannot be decoded is one that is missing: the show runs on real time.
    if (!soundtrack_) {
      const std::string what = name_.empty() ? error : "soundtrack " + name_ + ": " + error;
      std::fprintf(stderr, "brindle: %s; the show runs silent\n", what.c_str());
    }
  }
  if (soundtrack_) {
    if (muted_) soundtrack_->SetMuted(true);
    if (paused_) soundtrack_->Pause(true);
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
    fallback_.Pause(paused_);
  }
  return fallback_.GetShowTime();
}

int32_t AudioClock::SoundtrackLengthMs() { return soundtrack_ ? soundtrack_->LengthMs() : -1; }

void AudioClock::Stop() { soundtrack_.reset(); }

// The controls go to the music and to the real time that stands in for it (when there is no music, or
// once it is lost), so that whichever is read reads right.
void AudioClock::Pause(bool paused) {
  paused_ = paused;
  if (soundtrack_) soundtrack_->Pause(paused);
  fallback_.Pause(paused);
}

void AudioClock::SeekTo(int32_t ms) {
  startMs_ = ms;  // where the music starts when the clock has not started yet
  if (soundtrack_) soundtrack_->SeekTo(ms);
  fallback_.SeekTo(ms);
}

void AudioClock::SetMuted(bool muted) {
  muted_ = muted;
  if (soundtrack_) soundtrack_->SetMuted(muted);
}
