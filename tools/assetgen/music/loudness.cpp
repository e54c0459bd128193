/*
 * Measures how loud a stereo signal is as one number in LUFS. Each channel runs through two biquad
 * filters, the squared output is summed into 100 ms segments, and groups of four neighbouring
 * segments become overlapping blocks. Two gating passes then drop the quiet blocks, and the mean
 * power of the rest is converted to decibels. The interleaved overload splits its input and hands
 * over to the two-channel one; nothing is kept between calls.
 */
#include "loudness.h"

#include <cmath>
#include <cstddef>

namespace music {

std::array<Biquad, 2> KWeighting(double sampleRate) {
  constexpr double kPi = 3.14159265358979323846;
  // Stage 1: the head's acoustic effect, a shelf of about +4 dB above 1.5 kHz (analog
  // prototype as published with the recommendation's 48 kHz coefficients).
  constexpr double kShelfHz = 1681.974450955533;
  constexpr double kShelfGainDb = 3.999843853973347;
  constexpr double kShelfQ = 0.7071752369554196;
  // Stage 2: the revised low-frequency B-weighting high-pass.
  constexpr double kHighPassHz = 38.13547087602444;
  constexpr double kHighPassQ = 0.5003270373238773;

  std::array<Biquad, 2> stages{};
  {
    // The tangent warps the corner frequency so that the digital filter keeps it at the given
    // sample rate. Dividing by a0 below makes the leading feedback coefficient 1, which is why
    // Biquad has no field for it.
    const double k = std::tan(kPi * kShelfHz / sampleRate);
    // vh is the linear gain far above the corner, about 1.585 for 4 dB; at 0 Hz the coefficients
    // work out to a gain of 1.
    const double vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    stages[0] = {(vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                 (vh - vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                 (1.0 - k / kShelfQ + k * k) / a0};
  }
  {
    const double k = std::tan(kPi * kHighPassHz / sampleRate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset adds nothing to the loudness once
    // the filter settles.
    stages[1] = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0};
  }
  return stages;
}

double IntegratedLoudness(const std::vector<float>& interleaved, double sampleRate) {
  const size_t frames = interleaved.size() / 2;
  std::vector<float> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = interleaved[2 * i];
    right[i] = interleaved[2 * i + 1];
  }
  return IntegratedLoudness(left.data(), right.data(), frames, sampleRate);
}

double IntegratedLoudness(const float* left, const float* right, size_t frames, double sampleRate) {
  const size_t step = static_cast<size_t>(std::llround(sampleRate * 0.1));  // 100 ms
  // Four segments make the smallest block, so shorter input has nothing to measure. This check
  // also keeps the unsigned segments - 3 below from wrapping around.
  if (step == 0 || frames < 4 * step) return kSilence;
  const std::array<Biquad, 2> k = KWeighting(sampleRate);

  // Sum of the K-weighted squares of both channels per 100 ms segment; a block is four
  // consecutive segments (400 ms, moving by 100 ms).
  const size_t segments = frames / step;
  std::vector<double> segmentEnergy(segments, 0.0);
  for (int ch = 0; ch < 2; ++ch) {
    const float* samples = ch == 0 ? left : right;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // stage 1 state
    double u1 = 0, u2 = 0, z1 = 0, z2 = 0;  // stage 2 state
    // Frames after the last whole segment are ignored. Filter state carries over from segment to
    // segment and restarts at zero for the second channel.
    for (size_t i = 0; i < segments * step; ++i) {
      const double x = samples[i];
      const double y = k[0].b0 * x + k[0].b1 * x1 + k[0].b2 * x2 - k[0].a1 * y1 - k[0].a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      const double z = k[1].b0 * y + k[1].b1 * u1 + k[1].b2 * u2 - k[1].a1 * z1 - k[1].a2 * z2;
      u2 = u1;
      u1 = y;
      z2 = z1;
      z1 = z;
      segmentEnergy[i / step] += z * z;
    }
  }
  const size_t blocks = segments - 3;
  std::vector<double> power(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    // The channels' energies are added but divided by the frames of one channel, so the same
    // signal on both sides reads about 3 dB above one side alone.
    power[b] = (segmentEnergy[b] + segmentEnergy[b + 1] + segmentEnergy[b + 2] + segmentEnergy[b + 3]) /
               static_cast<double>(4 * step);
  }
  auto loudness = [](double p) { return p > 0.0 ? -0.691 + 10.0 * std::log10(p) : kSilence; };
  auto gatedMean = [&](double threshold, size_t& count) {
    double sum = 0.0;
    count = 0;
    for (double p : power) {
      if (loudness(p) > threshold) {
        sum += p;
        ++count;
      }
    }
    return count ? sum / static_cast<double>(count) : 0.0;
  };
  size_t count = 0;
  const double absoluteMean = gatedMean(-70.0, count);
  if (count == 0) return kSilence;
  // A block must pass both gates.
  const double relativeGate = std::fmax(loudness(absoluteMean) - 10.0, -70.0);
  // With an absolutely gated level of -20 the second gate lies at -30; with -65 it would be -75
  // and is raised to -70. Means are taken over power, not over decibels.
  const double mean = gatedMean(relativeGate, count);
  return count ? loudness(mean) : kSilence;
}

}  // namespace music
