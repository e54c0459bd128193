/*
 * Chooses between two time sources: the soundtrack's position when one was made, otherwise a
 * real-time clock. Pauses and seeks go to both. Start has to run before the gesture for the music
 * to begin with it.
 */
#include "app/web_clock.h"

#include <cstdio>
#include <string>

#include "platform/audio/soundtrack.h"
#include "platform/audio/web_soundtrack.h"

WebAudioClock::WebAudioClock(int32_t startMs, int32_t audioOffsetMs, bool music)
    : startMs_(startMs), audioOffsetMs_(audioOffsetMs), music_(music), silent_(startMs) {}

WebAudioClock::~WebAudioClock() = default;

void WebAudioClock::Start(std::vector<uint8_t> soundtrack) {
  if (!music_ || soundtrack.empty()) return;
  audio::SoundtrackOptions options;
  options.startMs = startMs_;
  options.extraLatencyMs = audioOffsetMs_;
  std::string error;
  // The browser holds the decoded music; the file's bytes are not needed once it is found.
  soundtrack_ = audio::PlayFromMemory(soundtrack, options, &error);
  if (!soundtrack_) std::fprintf(stderr, "brindle: %s; the show runs silent\n", error.c_str());
}

void WebAudioClock::StartOnGesture() {
  if (started_) return;
  started_ = true;
  web::StartSoundtracks();
  // Started even when music plays; GetShowTime reads it only when there is no soundtrack.
  silent_.Start({});
}

int32_t WebAudioClock::GetShowTime() {
  if (!started_) return startMs_;
  if (stopped_) return stoppedAtMs_;
  return soundtrack_ ? soundtrack_->PositionMs() : silent_.GetShowTime();
}

void WebAudioClock::Stop() {
  if (stopped_) return;
  // Read before stopped_ is set and the soundtrack is dropped, because afterwards GetShowTime
  // returns stoppedAtMs_ itself.
  stoppedAtMs_ = GetShowTime();
  stopped_ = true;
  soundtrack_.reset();
}

void WebAudioClock::Pause(bool paused) {
  if (soundtrack_) soundtrack_->Pause(paused);
  silent_.Pause(paused);
}

void WebAudioClock::SeekTo(int32_t ms) {
  // Until the gesture GetShowTime answers with startMs_, so the seek has to move that as well.
  if (!started_) startMs_ = ms;
  if (soundtrack_) soundtrack_->SeekTo(ms);
  silent_.SeekTo(ms);
}

void WebAudioClock::SetMuted(bool muted) {
  if (soundtrack_) soundtrack_->SetMuted(muted);
}
