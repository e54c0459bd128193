// Programme loudness after ITU-R BS.1770-4: K-weighting, 400 ms blocks with 75 % overlap, an
// absolute gate at -70 LUFS and a relative gate 10 LU below the absolutely gated level.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace music {

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The two K-weighting stages for a sample rate: the high-frequency shelf, then the high-pass.
std::array<Biquad, 2> KWeighting(double sampleRate);

// Integrated loudness in LUFS of interleaved stereo samples (both channels weighted 1.0).
// Returns kSilence when no block passes the absolute gate (including input shorter than one
// 400 ms block).
inline constexpr double kSilence = -1000.0;
double IntegratedLoudness(const std::vector<float>& interleavedStereo, double sampleRate);
// The same for two separate channels of `frames` samples each.
double IntegratedLoudness(const float* left, const float* right, size_t frames, double sampleRate);

}  // namespace music
