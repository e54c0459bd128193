#include "platform/flash/flash_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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
      lastInput_(input_.size()) {}

bool FlashFilter::Apply(uint8_t* rgba) {
  if (output_.PixelCount() == 0) return false;
  output_.Measure(rgba);
  PlaneCounts totals = output_.Classify();
  PlaneCounts largest = area_.LargestCounts(output_.Bits(), totals);
  bool general = area_.Transition(largest, Quantity::kLuminance);
  bool red = area_.Transition(largest, Quantity::kRed);

  const uint8_t limited = (general_.Inherited() >= kTransitionBudget ? kLuminanceBits : 0) |
                          (red_.Inherited() >= kTransitionBudget ? kRedBits : 0);
  const uint8_t held = limited & ((general ? kLuminanceBits : 0) | (red ? kRedBits : 0));
  if (held != 0) {
    std::copy(rgba, rgba + input_.size(), input_.begin());  // before HoldBack changes it
    HoldBack(rgba, held, limited);
    std::swap(input_, lastInput_);
  }
  lastHeld_ = held;
  totals = output_.Advance(rgba);
  if (held != 0) {
    largest = area_.LargestCounts(output_.Bits(), totals);
    general = area_.Transition(largest, Quantity::kLuminance);
    red = area_.Transition(largest, Quantity::kRed);
  }
  general_.Push(general);
  red_.Push(red);
  return held != 0;
}

void FlashFilter::HoldBack(uint8_t* rgba, uint8_t held, uint8_t limited) {
  const MeasureTables& t = Tables();
  const uint8_t* last = output_.LastFrame();
  const uint8_t* bits = output_.Bits();
  const bool heldAlike = held == lastHeld_;
  for (int i = 0; i < output_.PixelCount(); ++i) {
    if ((bits[i] & held) == 0) continue;
    uint8_t* p = rgba + size_t(i) * 4;
    const uint8_t* before = last + size_t(i) * 4;
    const uint8_t* input = lastInput_.data() + size_t(i) * 4;
    // Held the same way last frame toward the same input (it would change, so it was held then):
    // it went as far as it could.
    if (heldAlike && SamePixel(p, input)) {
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

std::function<bool(uint8_t* rgba, int width, int height)> PresentedPictureFilter(int fps) {
  struct Sized {
    int width = 0, height = 0;
    std::optional<FlashFilter> filter;
  };
  return [fps, state = std::make_shared<Sized>()](uint8_t* rgba, int width, int height) {
    if (!state->filter || state->width != width || state->height != height) {
      state->filter.emplace(width, height, fps);
      state->width = width;
      state->height = height;
    }
    return state->filter->Apply(rgba);
  };
}

}  // namespace flash
