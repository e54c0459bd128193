#include "effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <utility>

namespace music {
namespace {

class Comb {
 public:
  explicit Comb(size_t size) : buffer_(size, 0.f) {}
  float Process(float in, float feedback, float damp) {
    const float out = buffer_[index_];
    store_ = out * (1.f - damp) + store_ * damp;
    buffer_[index_] = in + store_ * feedback;
    if (++index_ == buffer_.size()) index_ = 0;
    return out;
  }

 private:
  std::vector<float> buffer_;
  size_t index_ = 0;
  float store_ = 0.f;
};

class AllPass {
 public:
  explicit AllPass(size_t size) : buffer_(size, 0.f) {}
  float Process(float in) {
    const float delayed = buffer_[index_];
    buffer_[index_] = in + delayed * 0.5f;
    if (++index_ == buffer_.size()) index_ = 0;
    return delayed - in;
  }

 private:
  std::vector<float> buffer_;
  size_t index_ = 0;
};

// Delay-line lengths in frames at 44.1 kHz; the right side is longer by a fixed spread so the
// two tails decorrelate.
constexpr std::array<size_t, 8> kCombLengths = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<size_t, 4> kAllPassLengths = {556, 441, 341, 225};
constexpr size_t kStereoSpread = 23;

}  // namespace

void AddReverb(const StereoBuffer& send, StereoBuffer& out, float feedback, float damp, float wet) {
  std::vector<Comb> combsL, combsR;
  std::vector<AllPass> passL, passR;
  for (size_t n : kCombLengths) {
    combsL.emplace_back(n);
    combsR.emplace_back(n + kStereoSpread);
  }
  for (size_t n : kAllPassLengths) {
    passL.emplace_back(n);
    passR.emplace_back(n + kStereoSpread);
  }
  // Pre-delay and a low cut on the way in keep the low end of the mix dry.
  const size_t preDelay = static_cast<size_t>(SecondsToFrames(0.018));
  std::vector<float> pre(preDelay, 0.f);
  size_t preIndex = 0;
  Svf lowCut;
  lowCut.Set(220.f, 0.7f);
  const float inputGain = 0.015f;
  const size_t frames = std::min(send.Frames(), out.Frames());
  for (size_t i = 0; i < frames; ++i) {
    const float delayed = pre[preIndex];
    pre[preIndex] = lowCut.High(send.left[i] + send.right[i]);
    if (++preIndex == pre.size()) preIndex = 0;
    const float in = delayed * inputGain;
    float l = 0.f, r = 0.f;
    for (size_t k = 0; k < combsL.size(); ++k) {
      l += combsL[k].Process(in, feedback, damp);
      r += combsR[k].Process(in, feedback, damp);
    }
    for (size_t k = 0; k < passL.size(); ++k) {
      l = passL[k].Process(l);
      r = passR[k].Process(r);
    }
    out.left[i] += l * wet;
    out.right[i] += r * wet;
  }
}

void AddPingPongDelay(const StereoBuffer& send, StereoBuffer& out, int64_t delayFrames, float feedback, float wet) {
  const size_t size = static_cast<size_t>(std::max<int64_t>(1, delayFrames));
  std::vector<float> lineL(size, 0.f), lineR(size, 0.f);
  size_t index = 0;
  Svf lowL, lowR, highL, highR;
  lowL.Set(4500.f, 0.7f);
  lowR.Set(4500.f, 0.7f);
  highL.Set(300.f, 0.7f);
  highR.Set(300.f, 0.7f);
  const size_t frames = std::min(send.Frames(), out.Frames());
  for (size_t i = 0; i < frames; ++i) {
    const float outL = lineL[index];
    const float outR = lineR[index];
    const float in = 0.5f * (send.left[i] + send.right[i]);
    lineL[index] = in + feedback * lowL.Low(highL.High(outR));
    lineR[index] = feedback * lowR.Low(highR.High(outL));
    if (++index == size) index = 0;
    out.left[i] += outL * wet;
    out.right[i] += outR * wet;
  }
}

std::vector<float> PumpCurve(const std::vector<int64_t>& kicks, size_t frames) {
  std::vector<float> pump(frames, 0.f);
  const int64_t attack = SecondsToFrames(0.002);
  const int64_t hold = SecondsToFrames(0.03);
  const int64_t release = SecondsToFrames(0.22);
  const int64_t total = attack + hold + release;
  for (int64_t k : kicks) {
    for (int64_t i = 0; i < total; ++i) {
      const int64_t at = k + i;
      if (at < 0) continue;
      if (at >= static_cast<int64_t>(frames)) break;
      float v;
      if (i < attack) {
        v = static_cast<float>(i) / static_cast<float>(attack);
      } else if (i < attack + hold) {
        v = 1.f;
      } else {
        const float u = static_cast<float>(i - attack - hold) / static_cast<float>(release);
        const float c = std::cos(u * kPi * 0.5f);
        v = c * c;
      }
      float& p = pump[static_cast<size_t>(at)];
      p = std::max(p, v);
    }
  }
  return pump;
}

void ApplyPump(StereoBuffer& buffer, const std::vector<float>& pump, float depth) {
  const size_t frames = std::min(buffer.Frames(), pump.size());
  for (size_t i = 0; i < frames; ++i) {
    const float g = 1.f - depth * pump[i];
    buffer.left[i] *= g;
    buffer.right[i] *= g;
  }
}

void HighPass(StereoBuffer& buffer, float hz) {
  Svf l, r;
  l.Set(hz, 0.7071f);
  r.Set(hz, 0.7071f);
  for (size_t i = 0; i < buffer.Frames(); ++i) {
    buffer.left[i] = l.High(buffer.left[i]);
    buffer.right[i] = r.High(buffer.right[i]);
  }
}

void Limit(StereoBuffer& buffer, float ceiling, int64_t attack, float releaseTau) {
  const size_t n = buffer.Frames();
  if (n == 0) return;
  const size_t a = static_cast<size_t>(std::max<int64_t>(1, attack));
  auto need = [&](size_t i) {
    const float peak = std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i]));
    return peak > ceiling ? ceiling / peak : 1.f;
  };
  // One scratch curve, rewritten in place by each step below.
  std::vector<float> g(n);
  // held[i] = min(need[i - a .. i]): a gain drop is held for `a` frames after its peak.
  std::deque<std::pair<size_t, float>> window;
  for (size_t i = 0; i < n; ++i) {
    const float v = need(i);
    while (!window.empty() && window.back().second >= v) window.pop_back();
    window.emplace_back(i, v);
    while (window.front().first + a < i) window.pop_front();
    g[i] = window.front().second;
  }
  // smooth[i] = mean(held[i .. i + a]): every term is at most need[i], so the mean is too;
  // the drop before a peak becomes a ramp over `a` frames. Past the end the held gain counts
  // as 1 (there is no signal there).
  double sum = 0.0;
  for (size_t k = 0; k <= a && k < n; ++k) sum += g[k];
  for (size_t i = 0; i < n; ++i) {
    const size_t count = std::min(a + 1, n - i);
    const float held = g[i];
    g[i] = static_cast<float>((sum + static_cast<double>(a + 1 - count)) / static_cast<double>(a + 1));
    sum -= held;
    if (i + a + 1 < n) sum += g[i + a + 1];
  }
  // The release works on the gain reduction (1 - gain), which keeps shrinking in float where
  // the gain itself would stop just short of 1.
  const float releaseK = DecayPerFrame(releaseTau);
  float reduction = 0.f;
  for (size_t i = 0; i < n; ++i) {
    reduction = std::max(reduction * releaseK, 1.f - g[i]);
    // Rounding in the running mean must never let a peak through.
    const float gain = std::min(1.f - reduction, need(i));
    buffer.left[i] *= gain;
    buffer.right[i] *= gain;
  }
}

float PeakOf(const StereoBuffer& buffer) {
  float peak = 0.f;
  for (size_t i = 0; i < buffer.Frames(); ++i) {
    peak = std::max(peak, std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i])));
  }
  return peak;
}

}  // namespace music
