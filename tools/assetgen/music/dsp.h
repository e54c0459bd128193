// Building blocks of the soundtrack synthesizer: units, a seeded generator, band-limited
// oscillators, a state-variable filter, envelopes and the stereo buffer voices write into.
//
// Conventions: 44100 frames per second; a frame index is int64_t; amplitudes are floats where
// 1.0 is full scale; pan runs from -1 (left) to +1 (right) with constant-power gains; time
// constants (tau) are in seconds and mean "falls to 1/e".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace music {

inline constexpr int kSampleRate = 44100;
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

inline float MidiToHz(float note) { return 440.f * std::exp2((note - 69.f) / 12.f); }
inline int64_t MsToFrame(double ms) { return std::llround(ms * kSampleRate / 1000.0); }
inline int64_t SecondsToFrames(double s) { return std::llround(s * kSampleRate); }
// Per-frame multiplier of an exponential decay with time constant tau seconds.
inline float DecayPerFrame(float tau) { return tau <= 0.f ? 0.f : std::exp(-1.f / (tau * kSampleRate)); }

struct PanGains {
  float left;
  float right;
};
inline PanGains Pan(float pan) {
  const float a = (std::clamp(pan, -1.f, 1.f) + 1.f) * (kPi / 4.f);
  return {std::cos(a), std::sin(a)};
}

// xorshift32: the only source of randomness in the piece; a given seed always gives the same
// sequence, so the render is identical on every run.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed * 2654435761u ^ 0x9E3779B9u) {
    if (state_ == 0) state_ = 0x6D2B79F5u;
    for (int i = 0; i < 4; ++i) Next();
  }
  uint32_t Next() {
    uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return state_ = x;
  }
  float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float Bipolar() { return Unit() * 2.f - 1.f; }                                    // [-1, 1)
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

// Polynomial band-limited step correction for a phase in [0, 1) advancing by dt per frame.
inline float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.f;
  }
  if (t > 1.f - dt) {
    t = (t - 1.f) / dt;
    return t * t + t + t + 1.f;
  }
  return 0.f;
}

// Band-limited sawtooth, -1..1.
class SawOsc {
 public:
  explicit SawOsc(float phase = 0.f) : phase_(phase) {}
  float Next(float hz) {
    const float dt = std::min(hz / kSampleRate, 0.45f);
    const float out = 2.f * phase_ - 1.f - PolyBlep(phase_, dt);
    phase_ += dt;
    if (phase_ >= 1.f) phase_ -= 1.f;
    return out;
  }

 private:
  float phase_;
};

// Band-limited square, -1..1.
class SquareOsc {
 public:
  explicit SquareOsc(float phase = 0.f) : phase_(phase) {}
  float Next(float hz) {
    const float dt = std::min(hz / kSampleRate, 0.45f);
    float out = phase_ < 0.5f ? 1.f : -1.f;
    out += PolyBlep(phase_, dt);
    float shifted = phase_ + 0.5f;
    if (shifted >= 1.f) shifted -= 1.f;
    out -= PolyBlep(shifted, dt);
    phase_ += dt;
    if (phase_ >= 1.f) phase_ -= 1.f;
    return out;
  }

 private:
  float phase_;
};

// Sine from a phase accumulator kept in double so long notes stay in tune.
class SineOsc {
 public:
  explicit SineOsc(double phase = 0.0) : phase_(phase) {}
  float Next(float hz) {
    const float out = std::sin(static_cast<float>(phase_) * kTwoPi);
    phase_ += static_cast<double>(hz) / kSampleRate;
    if (phase_ >= 1.0) phase_ -= std::floor(phase_);
    return out;
  }
  // Phase-modulated output (radians), for FM bells.
  float NextPm(float hz, float pm) {
    const float out = std::sin(static_cast<float>(phase_) * kTwoPi + pm);
    phase_ += static_cast<double>(hz) / kSampleRate;
    if (phase_ >= 1.0) phase_ -= std::floor(phase_);
    return out;
  }

 private:
  double phase_;
};

// Trapezoidal state-variable filter: stable under fast cutoff modulation.
class Svf {
 public:
  void Set(float cutoffHz, float q) {
    cutoffHz = std::clamp(cutoffHz, 12.f, 0.45f * kSampleRate);
    const float g = std::tan(kPi * cutoffHz / kSampleRate);
    k_ = 1.f / std::max(q, 0.05f);
    a1_ = 1.f / (1.f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  void Run(float v0) {
    const float v3 = v0 - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.f * v1 - ic1_;
    ic2_ = 2.f * v2 - ic2_;
    low = v2;
    band = v1;
    high = v0 - k_ * v1 - v2;
  }
  float Low(float v) { Run(v); return low; }
  float Band(float v) { Run(v); return band; }
  float High(float v) { Run(v); return high; }

  float low = 0.f, band = 0.f, high = 0.f;

 private:
  float ic1_ = 0.f, ic2_ = 0.f;
  float k_ = 1.f, a1_ = 1.f, a2_ = 0.f, a3_ = 0.f;
};

// One-pole smoother / low-pass.
class OnePole {
 public:
  explicit OnePole(float hz = 1000.f) { SetHz(hz); }
  void SetHz(float hz) { a_ = 1.f - std::exp(-kTwoPi * hz / kSampleRate); }
  float Next(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_ = 1.f, y_ = 0.f;
};

// Attack (linear), decay toward the sustain level and, after the gate, release (both
// exponential). Release starts from whatever level the gate left.
class Adsr {
 public:
  Adsr(float attackS, float decayTau, float sustain, float releaseTau, int64_t gateFrames)
      : attack_(std::max<int64_t>(1, SecondsToFrames(attackS))),
        gate_(gateFrames),
        sustain_(sustain),
        decayK_(DecayPerFrame(decayTau)),
        releaseK_(DecayPerFrame(releaseTau)) {}
  float Next() {
    if (n_ < gate_) {
      if (n_ < attack_) {
        level_ = static_cast<float>(n_ + 1) / static_cast<float>(attack_);
      } else {
        level_ = sustain_ + (level_ - sustain_) * decayK_;
      }
    } else {
      level_ *= releaseK_;
    }
    ++n_;
    return level_;
  }

 private:
  int64_t attack_;
  int64_t gate_;
  float sustain_;
  float decayK_;
  float releaseK_;
  int64_t n_ = 0;
  float level_ = 0.f;
};

// Frames needed after the gate for a release of time constant tau to fall below -80 dB.
inline int64_t ReleaseTail(float tau) { return SecondsToFrames(9.3 * tau); }

struct StereoBuffer {
  StereoBuffer() = default;
  explicit StereoBuffer(size_t frames) : left(frames, 0.f), right(frames, 0.f) {}
  size_t Frames() const { return left.size(); }
  std::vector<float> left;
  std::vector<float> right;
};

// Where a voice writes: a dry bus plus optional sends to the shared delay and reverb, all
// scaled by an automation curve (one gain per frame) when one is given.
struct Dest {
  StereoBuffer* dry = nullptr;
  StereoBuffer* delaySend = nullptr;
  StereoBuffer* reverbSend = nullptr;
  const std::vector<float>* automation = nullptr;
  float dryGain = 1.f;
  float delayGain = 0.f;
  float reverbGain = 0.f;
};

// A voice's writer: clips the note to the buffer and applies levels and automation.
class Writer {
 public:
  Writer(const Dest& dest, int64_t start, int64_t length) : dest_(dest), start_(start) {
    const int64_t frames = dest.dry ? static_cast<int64_t>(dest.dry->Frames()) : 0;
    first_ = std::clamp<int64_t>(-start, 0, std::max<int64_t>(0, length));
    end_ = std::clamp<int64_t>(frames - start, 0, std::max<int64_t>(0, length));
  }
  // A voice runs its frames 0 .. End() - 1 (relative to its start); Put drops those that fall
  // before the buffer's first frame.
  int64_t End() const { return end_; }
  void Put(int64_t i, float l, float r) const {
    if (i < first_ || i >= end_) return;
    const size_t at = static_cast<size_t>(start_ + i);
    if (dest_.automation) {
      const float g = (*dest_.automation)[at];
      l *= g;
      r *= g;
    }
    dest_.dry->left[at] += l * dest_.dryGain;
    dest_.dry->right[at] += r * dest_.dryGain;
    if (dest_.delaySend) {
      dest_.delaySend->left[at] += l * dest_.delayGain;
      dest_.delaySend->right[at] += r * dest_.delayGain;
    }
    if (dest_.reverbSend) {
      dest_.reverbSend->left[at] += l * dest_.reverbGain;
      dest_.reverbSend->right[at] += r * dest_.reverbGain;
    }
  }

 private:
  Dest dest_;
  int64_t start_;
  int64_t first_ = 0;
  int64_t end_ = 0;
};

}  // namespace music
