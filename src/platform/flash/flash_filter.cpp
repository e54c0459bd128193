#include "platform/flash/flash_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace flash {
namespace {

// Units kept clear of a threshold when aiming a held pixel, for the rounding of the blend to bytes
// and of the measures; the aimed pixel is checked exactly afterwards anyway.
constexpr int kAimMargin = 2;

// Fractions of a change in 1/65536.
constexpr int kShareBits = 16;

// The channel byte `share` of the way from `from` to `to` in linear light, rounded toward `from`.
uint8_t Toward(const MeasureTables& t, uint8_t from, uint8_t to, int share) {
  const int a = t.linear[from], b = t.linear[to];
  const int step = int((int64_t{std::abs(b - a)} * share) >> kShareBits);
  const int u = b > a ? a + step : a - step;
  int c = t.floorByte[u];
  if (b < a && t.linear[c] < u) ++c;
  return static_cast<uint8_t>(c);
}

bool SamePixel(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 4) == 0; }

}  // namespace

FlashFilter::FlashFilter(int width, int height, int fps)
    : output_(width, height),
      area_(width, height),
      general_(std::max(fps, 1)),
      red_(std::max(fps, 1)),
      input_(size_t(output_.PixelCount()) * 4),
      lastInput_(input_.size()),
      luminanceCounts_(output_.PixelCount(), fps),
      redCounts_(output_.PixelCount(), fps),
      own_(size_t(output_.PixelCount()), 0),
      flicker_(size_t(output_.PixelCount()), 0) {}

bool FlashFilter::Apply(uint8_t* rgba) {
  if (output_.PixelCount() == 0) return false;
  luminanceCounts_.Next();
  redCounts_.Next();
  output_.Measure(rgba);
  PlaneCounts totals = output_.Classify();
  PlaneCounts largest = area_.LargestCounts(output_.Bits(), totals);
  bool general = area_.Transition(largest, Quantity::kLuminance);
  bool red = area_.Transition(largest, Quantity::kRed);

  const uint8_t limited = (general_.Inherited() >= kTransitionBudget ? kLuminanceBits : 0) |
                          (red_.Inherited() >= kTransitionBudget ? kRedBits : 0);
  const uint8_t held = limited & ((general ? kLuminanceBits : 0) | (red ? kRedBits : 0));
  // The flicker rule: pixels whose transition now would be their 7th of a measure within a second
  // become "over"; they are held back only when, with those already over, they would make 25 % of a
  // window. The pixels already over were under 25 % of every window at the last frame, and none
  // becomes over without a transition, so holding every new one keeps the output under it.
  bool ownHeld = false;
  if (totals[0] + totals[1] + totals[2] + totals[3] > 0) {
    const uint8_t* bits = output_.Bits();
    bool candidates = false;
    for (int i = 0; i < output_.PixelCount(); ++i) {
      uint8_t own = 0;
      if (bits[i] != 0) {
        if ((bits[i] & kLuminanceBits) && luminanceCounts_.OneMoreIsOver(i)) own |= kLuminanceBits;
        if ((bits[i] & kRedBits) && redCounts_.OneMoreIsOver(i)) own |= kRedBits;
      }
      own_[i] = own;
      candidates |= own != 0;
    }
    if (candidates) {
      std::fill(flicker_.begin(), flicker_.end(), uint8_t{0});
      PlaneCounts over{};
      over[0] = luminanceCounts_.MarkOver(flicker_.data(), kLuminanceUp);
      over[2] = redCounts_.MarkOver(flicker_.data(), kRedUp);
      for (int i = 0; i < output_.PixelCount(); ++i) {
        if ((own_[i] & kLuminanceBits) && !(flicker_[i] & kLuminanceUp)) {
          flicker_[i] |= kLuminanceUp;
          ++over[0];
        }
        if ((own_[i] & kRedBits) && !(flicker_[i] & kRedUp)) {
          flicker_[i] |= kRedUp;
          ++over[2];
        }
      }
      const PlaneCounts flickering = area_.LargestCounts(flicker_.data(), over);
      const uint8_t keep = (area_.Transition(flickering, Quantity::kLuminance) ? kLuminanceBits : 0) |
                           (area_.Transition(flickering, Quantity::kRed) ? kRedBits : 0);
      for (int i = 0; i < output_.PixelCount(); ++i) {
        own_[i] &= keep;
        ownHeld |= own_[i] != 0;
      }
    }
  }
  if (held != 0 || ownHeld) {
    std::copy(rgba, rgba + input_.size(), input_.begin());  // before HoldBack changes it
    HoldBack(rgba, held, limited, ownHeld ? own_.data() : nullptr);
    std::swap(input_, lastInput_);
  }
  lastHeld_ = held;
  totals = output_.Advance(rgba);
  if (held != 0 || ownHeld) {
    largest = area_.LargestCounts(output_.Bits(), totals);
    general = area_.Transition(largest, Quantity::kLuminance);
    red = area_.Transition(largest, Quantity::kRed);
  }
  if (totals[0] + totals[1] + totals[2] + totals[3] > 0) {
    const uint8_t* bits = output_.Bits();
    for (int i = 0; i < output_.PixelCount(); ++i) {
      if (bits[i] == 0) continue;
      if (bits[i] & kLuminanceBits) luminanceCounts_.Record(i);
      if (bits[i] & kRedBits) redCounts_.Record(i);
    }
  }
  general_.Push(general);
  red_.Push(red);
  return held != 0 || ownHeld;
}

void FlashFilter::HoldBack(uint8_t* rgba, uint8_t heldEverywhere, uint8_t limitedEverywhere, const uint8_t* own) {
  const MeasureTables& t = Tables();
  const uint8_t* last = output_.LastFrame();
  const uint8_t* bits = output_.Bits();
  const bool heldAlike = heldEverywhere == lastHeld_;
  for (int i = 0; i < output_.PixelCount(); ++i) {
    const uint8_t ownBits = own != nullptr ? own[i] : uint8_t{0};
    const uint8_t held = heldEverywhere | ownBits, limited = limitedEverywhere | ownBits;
    if ((bits[i] & held) == 0) continue;
    uint8_t* p = rgba + size_t(i) * 4;
    const uint8_t* before = last + size_t(i) * 4;
    const uint8_t* input = lastInput_.data() + size_t(i) * 4;
    // Held the same way last frame toward the same input (it would change, so it was held then):
    // it went as far as it could.
    if (heldAlike && ownBits == 0 && SamePixel(p, input)) {
      output_.Remeasure(i, before[0], before[1], before[2]);
      std::copy(before, before + 3, p);
      continue;
    }
    // The smallest share of its change that a limited measure allows, below 1.
    int share = 1 << kShareBits;
    for (const auto& [quantity, its] :
         {std::pair{Quantity::kLuminance, kLuminanceBits}, std::pair{Quantity::kRed, kRedBits}}) {
      if ((limited & its) == 0) continue;
      const Headroom h = output_.RoomFor(quantity, i);
      if (h.room >= h.change) continue;
      share = std::min(share, (std::max(0, h.room - kAimMargin) << kShareBits) / h.change);  // room < 2^14
    }
    uint8_t out[3];
    for (int c = 0; c < 3; ++c) out[c] = Toward(t, before[c], p[c], share);
    if ((output_.Remeasure(i, out[0], out[1], out[2]) & limited) != 0) {
      std::copy(before, before + 3, out);  // no change at all makes no transition
      output_.Remeasure(i, out[0], out[1], out[2]);
    }
    std::copy(out, out + 3, p);
  }
}

}  // namespace flash
