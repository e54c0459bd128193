/*
 * Turns the score into finished samples: the sections write notes into the buses of a single Song,
 * effects run on those buses, and their sum becomes one stereo mix. That mix is brought to the
 * target loudness, limited and interleaved for the encoder or the caller. The effects work on
 * whole buses, so they wait until the last section is composed.
 */
#include "music.h"

#include <cmath>

#include "dsp.h"
#include "effects.h"
#include "loudness.h"
#include "mp3_writer.h"
#include "score.h"
#include "song.h"

namespace music {
namespace {

constexpr double kTargetLufs = -14.0;
constexpr float kCeilingDb = -1.5f;  // sample peak; leaves room for the MP3's overshoot
constexpr double kEndFadeMs = 5000.0;

void Report(void (*progress)(float), float value) {
  if (progress) progress(value);
}

// The mix of all buses with their effects, before mastering.
StereoBuffer Mixdown(void (*progress)(float), float from, float to) {
  const int64_t frames = MsToFrame(kPieceMs);
  Song song(frames);
  ComposeAutomation(song);
  const float composeShare = 0.8f;
  for (int i = 0; i < kSectionCount; ++i) {
    ComposeSection(song, i);
    // WriteSoundtrack leaves this function the range 0 to 0.675, so composing ends at 0.54 and the
    // effects take the rest.
    Report(progress, from + (to - from) * composeShare * static_cast<float>(i + 1) / kSectionCount);
  }
  // Dotted-eighth echoes.
  AddPingPongDelay(song.delaySend, song.music, MsToFrame(0.75 * kBeatMs), 0.38f, 0.8f);
  // Built after the loop because it needs the kicks of all sections; KickAt in the score lists
  // only those of velocity 0.5 or more.
  const std::vector<float> pump = PumpCurve(song.kicks, static_cast<size_t>(frames));
  ApplyPump(song.bass, pump, 0.6f);
  ApplyPump(song.music, pump, 0.35f);

  StereoBuffer master(static_cast<size_t>(frames));
  // The reverb goes straight to the master, past the pump; the loop below must add to it, not
  // assign.
  AddReverb(song.reverbSend, master, 0.86f, 0.3f, 1.f);
  for (size_t i = 0; i < master.Frames(); ++i) {
    master.left[i] += song.drums.left[i] + song.bass.left[i] + song.music.left[i] + song.fx.left[i];
    master.right[i] += song.drums.right[i] + song.bass.right[i] + song.music.right[i] + song.fx.right[i];
  }
  // Filtering before the fade keeps exact zeros after the show; a filter run later could ring into
  // them.
  HighPass(master, 24.f);
  // The end: fade out with the picture, silence after the show.
  const int64_t fadeStart = MsToFrame(kShowEndMs - kEndFadeMs);
  const int64_t fadeEnd = MsToFrame(kShowEndMs);
  for (int64_t i = fadeStart; i < frames; ++i) {
    float g = 0.f;
    if (i < fadeEnd) {
      const float u = static_cast<float>(i - fadeStart) / static_cast<float>(fadeEnd - fadeStart);
      // Half a cosine: gain 1 at the start, 0.5 after 2.5 s, 0 at the end.
      g = 0.5f * (1.f + std::cos(kPi * u));
    }
    master.left[static_cast<size_t>(i)] *= g;
    master.right[static_cast<size_t>(i)] *= g;
  }
  Report(progress, to);
  return master;
}

// Scales the mix to the target loudness and limits its peaks; the limiter takes a little
// loudness away, so the gain is corrected and the limiter run again from the unlimited mix.
StereoBuffer Master(const StereoBuffer& mix) {
  const float ceiling = std::pow(10.f, kCeilingDb / 20.f);
  const int64_t attack = SecondsToFrames(0.005);
  const double measured = IntegratedLoudness(mix.left.data(), mix.right.data(), mix.Frames(), kSampleRate);
  // A gain computed from silence would be enormous, so such a mix is returned as it is.
  if (measured <= kSilence) return mix;
  double gainDb = kTargetLufs - measured;
  StereoBuffer out;
  for (int pass = 0; pass < 4; ++pass) {
    out = mix;
    const float gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    for (size_t i = 0; i < out.Frames(); ++i) {
      out.left[i] *= gain;
      out.right[i] *= gain;
    }
    Limit(out, ceiling, attack, 0.08f);
    const double now = IntegratedLoudness(out.left.data(), out.right.data(), out.Frames(), kSampleRate);
    if (std::fabs(now - kTargetLufs) < 0.05) break;
    // The remaining error is added in dB: a mix at -20 LUFS starts with +6 dB, and if it measures
    // -14.4 after limiting, the next pass uses +6.4 dB.
    gainDb += kTargetLufs - now;
  }
  return out;
}

std::vector<float> Render(void (*progress)(float), float from, float to) {
  const StereoBuffer mix = Mixdown(progress, from, from + (to - from) * 0.9f);
  const StereoBuffer out = Master(mix);
  std::vector<float> interleaved(out.Frames() * 2);
  for (size_t i = 0; i < out.Frames(); ++i) {
    interleaved[2 * i] = out.left[i];
    interleaved[2 * i + 1] = out.right[i];
  }
  Report(progress, to);
  return interleaved;
}

}  // namespace

std::vector<float> RenderSoundtrack() { return Render(nullptr, 0.f, 1.f); }

bool WriteSoundtrack(const std::string& path, std::string& error, void (*progress)(float)) {
  Report(progress, 0.f);
  const std::vector<float> samples = Render(progress, 0.f, 0.75f);
  return WriteMp3(samples, path, error, progress, 0.75f, 1.f);
}

}  // namespace music
