// Whole-buffer effects of the mix: reverb, ping-pong delay, kick pumping, filters and the
// peak limiter of the master.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp.h"

namespace music {

// Schroeder-Moorer stereo reverb (eight damped combs and four all-passes per side) on `send`,
// added to `out`. `feedback` sets the length of the tail, `damp` its darkness (0..1).
void AddReverb(const StereoBuffer& send, StereoBuffer& out, float feedback, float damp, float wet);

// Ping-pong delay of `send` (delay in frames), added to `out`; the repeats alternate sides and
// lose their highs and lows.
void AddPingPongDelay(const StereoBuffer& send, StereoBuffer& out, int64_t delayFrames, float feedback, float wet);

// The pumping curve of the kicks: 1 at each kick, back to 0 about 250 ms later.
std::vector<float> PumpCurve(const std::vector<int64_t>& kicks, size_t frames);
// buffer *= 1 - depth * pump.
void ApplyPump(StereoBuffer& buffer, const std::vector<float>& pump, float depth);

// Second-order high-pass over the whole buffer (removes DC and sub-sonic rumble).
void HighPass(StereoBuffer& buffer, float hz);

// Look-ahead peak limiter: the gain never lets a sample exceed `ceiling`, falls over `attack`
// frames ahead of a peak and recovers with time constant `releaseTau` seconds.
void Limit(StereoBuffer& buffer, float ceiling, int64_t attack, float releaseTau);

float PeakOf(const StereoBuffer& buffer);

}  // namespace music
