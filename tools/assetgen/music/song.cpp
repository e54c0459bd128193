/*
 * Allocates the buses at full length and hands the voices a Dest for each kind of instrument. A
 * Dest points into the Song's own buffers, so the Song has to stay in place while one is in use.
 * Instruments also carry the automation curve; the two effect routes carry null instead, so
 * section fades leave them alone.
 */
#include "song.h"

#include <algorithm>

namespace music {

Song::Song(int64_t frameCount)
    : frames(frameCount),
      drums(static_cast<size_t>(frameCount)),
      bass(static_cast<size_t>(frameCount)),
      music(static_cast<size_t>(frameCount)),
      fx(static_cast<size_t>(frameCount)),
      delaySend(static_cast<size_t>(frameCount)),
      reverbSend(static_cast<size_t>(frameCount)),
      automation(static_cast<size_t>(frameCount), 1.f) {}

// Both ends are clamped to the piece, and an end before the start gives an empty ramp. The last
// frame stops one step short of `toGain`: four frames from 1 to 0 get 1, 0.75, 0.5 and 0.25.
// Frames after `toMs` are untouched, so holding a level takes another ramp.
void Song::Ramp(double fromMs, double toMs, float fromGain, float toGain) {
  const int64_t first = std::clamp<int64_t>(MsToFrame(fromMs), 0, frames);
  const int64_t last = std::clamp<int64_t>(MsToFrame(toMs), first, frames);
  const double span = static_cast<double>(std::max<int64_t>(1, last - first));
  for (int64_t i = first; i < last; ++i) {
    const double u = static_cast<double>(i - first) / span;
    automation[static_cast<size_t>(i)] *= static_cast<float>(fromGain + (toGain - fromGain) * u);
  }
}

namespace {
Dest Make(StereoBuffer* dry, float dryGain, StereoBuffer* delay, float delayGain, StereoBuffer* reverb,
          float reverbGain, const std::vector<float>* automation) {
  Dest d;
  d.dry = dry;
  d.dryGain = dryGain;
  // A gain of 0 switches the send off by leaving its pointer null.
  d.delaySend = delayGain > 0.f ? delay : nullptr;
  d.delayGain = delayGain;
  d.reverbSend = reverbGain > 0.f ? reverb : nullptr;
  d.reverbGain = reverbGain;
  d.automation = automation;
  return d;
}
}  // namespace

Dest Song::DrumDest() { return Make(&drums, 1.f, &delaySend, 0.f, &reverbSend, 0.04f, &automation); }
Dest Song::PercDest() { return Make(&drums, 1.f, &delaySend, 0.f, &reverbSend, 0.22f, &automation); }
Dest Song::BassDest() { return Make(&bass, 1.f, &delaySend, 0.f, &reverbSend, 0.f, &automation); }
Dest Song::PadDest() { return Make(&music, 1.f, &delaySend, 0.f, &reverbSend, 0.35f, &automation); }
Dest Song::ArpDest() { return Make(&music, 1.f, &delaySend, 0.35f, &reverbSend, 0.15f, &automation); }
Dest Song::LeadDest() { return Make(&music, 1.f, &delaySend, 0.22f, &reverbSend, 0.25f, &automation); }
Dest Song::BellDest() { return Make(&music, 1.f, &delaySend, 0.4f, &reverbSend, 0.45f, &automation); }
Dest Song::TickDest() { return Make(&music, 1.f, &delaySend, 0.f, &reverbSend, 0.25f, &automation); }
Dest Song::FxDest() { return Make(&fx, 1.f, &delaySend, 0.f, &reverbSend, 0.3f, nullptr); }
Dest Song::HitDest() { return Make(&fx, 1.f, &delaySend, 0.f, &reverbSend, 0.5f, nullptr); }

}  // namespace music
