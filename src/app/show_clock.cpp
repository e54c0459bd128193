#include "app/show_clock.h"

#include <algorithm>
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
  if (!soundtrack_) return fallback_.GetShowTime();
  if (!lost_) {
    const int32_t ms = soundtrack_->PositionMs();
    if (!soundtrack_->Lost()) return MusicTime(ms);
    // The device went away during the show: the show goes on silent on real time from where the time
    // stood, until a device plays again.
    const int32_t stoodMs = handingOver_ ? fallback_.GetShowTime() : ms;
    std::fprintf(stderr, "brindle: the sound device stopped at %d ms; the show goes on silent\n", stoodMs);
    lost_ = true;
    handingOver_ = false;
    fallback_ = RealTimeClock(stoodMs);
    fallback_.Start({});
    fallback_.Pause(paused_);
    return fallback_.GetShowTime();
  }
  const int32_t nowMs = fallback_.GetShowTime();
  if (soundtrack_->Reopen(nowMs)) {
    std::fprintf(stderr, "brindle: the sound device came back; the music goes on at %d ms\n", nowMs);
    lost_ = false;
    handingOver_ = true;
    handOverMs_ = nowMs;
    heldMusicMs_ = -1;
  }
  return nowMs;
}

// The new device starts on music a latency ahead of the time (it is heard once the device has played
// its queue), and its position reads that music at once and stands while the queue plays: the real time
// goes on meanwhile. The music takes over when its position has come down to the real time, or has
// started to move (a device that takes its first buffers faster than it plays them runs up to a buffer
// ahead: the time then steps forward by that much, once); from there the time never reads less than
// it did.
int32_t AudioClock::MusicTime(int32_t ms) {
  if (!handingOver_) return ms;
  const int32_t realMs = fallback_.GetShowTime();
  if (heldMusicMs_ < 0) heldMusicMs_ = ms;
  if (ms > realMs && ms == heldMusicMs_) return handOverMs_ = std::max(handOverMs_, realMs);
  if (ms < handOverMs_) return handOverMs_;
  handingOver_ = false;
  return ms;
}

// A control while handing over: the music takes the time where the picture stands, and the
// hand-over ends.
void AudioClock::EndHandOver() {
  if (!handingOver_) return;
  handingOver_ = false;
  soundtrack_->SeekTo(handOverMs_);
}

int32_t AudioClock::SoundtrackLengthMs() { return soundtrack_ ? soundtrack_->LengthMs() : -1; }

void AudioClock::Stop() { soundtrack_.reset(); }

// The controls go to the music and to the real time that stands in for it (when there is no music, or
// while its device is lost), so that whichever is read reads right; a device that comes back takes them
// from the music.
void AudioClock::Pause(bool paused) {
  paused_ = paused;
  if (soundtrack_) {
    EndHandOver();
    soundtrack_->Pause(paused);
  }
  fallback_.Pause(paused);
}

void AudioClock::SeekTo(int32_t ms) {
  startMs_ = ms;  // where the music starts when the clock has not started yet
  handingOver_ = false;
  if (soundtrack_) soundtrack_->SeekTo(ms);
  fallback_.SeekTo(ms);
}

void AudioClock::SetMuted(bool muted) {
  muted_ = muted;
  if (soundtrack_) soundtrack_->SetMuted(muted);
}

std::optional<double> AudioClock::DevicePositionMs() {
  if (!soundtrack_ || lost_ || handingOver_) return std::nullopt;
  return soundtrack_->DevicePositionMs();
}
