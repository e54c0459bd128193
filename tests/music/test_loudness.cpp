// The loudness meter against the numbers of ITU-R BS.1770-4, and the peak limiter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp.h"
#include "effects.h"
#include "loudness.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

// Appends `seconds` of a 997 Hz sine with the given peak amplitude per channel.
void AppendTone(std::vector<float>& out, double seconds, double left, double right) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  const size_t start = out.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    const double s = std::sin(2.0 * kPi * 997.0 * static_cast<double>(start + i) / kRate);
    out.push_back(static_cast<float>(left * s));
    out.push_back(static_cast<float>(right * s));
  }
}

double Amplitude(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

TEST(KWeighting, MatchesThePublishedCoefficientsAt48k) {
  const auto k = music::KWeighting(48000.0);
  // Tables 1 and 2 of the recommendation.
  const double expected[2][5] = {
      {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
      {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
  };
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "shelf" : "high-pass");
    EXPECT_NEAR(k[s].b0, expected[s][0], 1e-8);
    EXPECT_NEAR(k[s].b1, expected[s][1], 1e-8);
    EXPECT_NEAR(k[s].b2, expected[s][2], 1e-8);
    EXPECT_NEAR(k[s].a1, expected[s][3], 1e-8);
    EXPECT_NEAR(k[s].a2, expected[s][4], 1e-8);
  }
}

TEST(IntegratedLoudness, ReadsSteadyTonesAsTheRecommendationDefines) {
  // A full-scale 1 kHz sine in one channel reads -3.01 LUFS; both channels add 3.01 dB.
  struct Case {
    const char* name;
    double left, right;
    double lufs;
  };
  const Case cases[] = {
      {"full scale, left only", 1.0, 0.0, -3.01},
      {"full scale, right only", 0.0, 1.0, -3.01},
      {"-20 dBFS, both", Amplitude(-20), Amplitude(-20), -20.0},
      {"-6 dBFS, both", Amplitude(-6), Amplitude(-6), -6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> s;
    AppendTone(s, 5.0, c.left, c.right);
    EXPECT_NEAR(music::IntegratedLoudness(s, kRate), c.lufs, 0.1);
  }
}

TEST(IntegratedLoudness, GatesOutSilenceAndQuietPassages) {
  const double loud = Amplitude(-20);
  {
    SCOPED_TRACE("silence after the tone is below the absolute gate");
    std::vector<float> s;
    AppendTone(s, 10.0, loud, loud);
    s.resize(s.size() * 2, 0.f);
    EXPECT_NEAR(music::IntegratedLoudness(s, kRate), -20.0, 0.1);
  }
  {
    // Ungated, the mean power would read about -23 LUFS; the -45 LUFS half is more than
    // 10 LU below the absolutely gated level and must not count.
    SCOPED_TRACE("a quiet half is below the relative gate");
    std::vector<float> s;
    AppendTone(s, 10.0, loud, loud);
    AppendTone(s, 10.0, Amplitude(-45), Amplitude(-45));
    EXPECT_NEAR(music::IntegratedLoudness(s, kRate), -20.0, 0.15);
  }
  {
    SCOPED_TRACE("nothing above -70 LUFS");
    std::vector<float> s;
    AppendTone(s, 5.0, Amplitude(-75), Amplitude(-75));
    EXPECT_EQ(music::IntegratedLoudness(s, kRate), music::kSilence);
  }
  {
    SCOPED_TRACE("shorter than one 400 ms block");
    std::vector<float> s;
    AppendTone(s, 0.3, loud, loud);
    EXPECT_EQ(music::IntegratedLoudness(s, kRate), music::kSilence);
  }
}

TEST(Limiter, HoldsPeaksUnderTheCeilingAndLeavesTheRestAlone) {
  // Three seconds of a 0.5 sine that swells smoothly to 2.0 for 20 ms in the middle of the
  // second second.
  music::StereoBuffer b(3 * 44100);
  for (size_t i = 0; i < b.Frames(); ++i) {
    const double s = 0.5 * std::sin(2.0 * kPi * 220.0 * static_cast<double>(i) / kRate);
    const double u = (static_cast<double>(i) - 66150.0) / 882.0;
    const double swell = (u > 0.0 && u < 1.0) ? 1.0 + 3.0 * std::pow(std::sin(kPi * u), 2.0) : 1.0;
    b.left[i] = static_cast<float>(s * swell);
    b.right[i] = -b.left[i];
  }
  const music::StereoBuffer original = b;
  music::Limit(b, 0.8f, 220, 0.05f);
  EXPECT_LE(music::PeakOf(b), 0.8f);
  // Far from the burst (more than a second away) the signal passes unchanged.
  for (size_t i : {size_t{1000}, size_t{20000}, size_t{120000}, size_t{130000}}) {
    EXPECT_FLOAT_EQ(b.left[i], original.left[i]) << "frame " << i;
    EXPECT_FLOAT_EQ(b.right[i], original.right[i]) << "frame " << i;
  }
  // The gain moves smoothly: the output never steps further between neighbouring frames than
  // the loudest part of the input does (2.0 * 2 pi * 220 / 44100 = 0.063).
  float largestStep = 0.f;
  for (size_t i = 1; i < b.Frames(); ++i) largestStep = std::max(largestStep, std::fabs(b.left[i] - b.left[i - 1]));
  EXPECT_LT(largestStep, 0.07f);
  // It turns the level down rather than flattening the waveform: no crest is cut flat at the
  // ceiling (a 220 Hz crest stays within 0.1 % of its top for only a few frames).
  int run = 0, longestRun = 0;
  for (size_t i = 0; i < b.Frames(); ++i) {
    run = std::fabs(b.left[i]) > 0.8f * 0.999f ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  }
  EXPECT_LE(longestRun, 6);
}

}  // namespace
